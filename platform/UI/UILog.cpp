#include "UI/UILog.h"

namespace vorn::ui {
const Logger& uiLog() {
    static const Logger logger("com.quorvin.vorn.ui", "UI");
    return logger;
}
}  // namespace vorn::ui
