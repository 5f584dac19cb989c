// The UI toolkit's log: subsystem "com.quorvin.vorn.ui".
#pragma once

#include "Log/Log.h"

namespace vorn::ui {
const Logger& uiLog();  // category "UI"
}  // namespace vorn::ui
