// The pane's log handles: subsystem "com.quorvin.orvelle", categories
// "Settings" and "General", each made once.
#pragma once

#include "Log/Log.h"

const vorn::Logger& PUPSettingsLog();
const vorn::Logger& PUPGeneralLog();
