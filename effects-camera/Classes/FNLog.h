// Flashnook's log: subsystem "com.quorvin.Flashnook".
#pragma once

#include "Log/Log.h"

const vorn::Logger& fnLog();
