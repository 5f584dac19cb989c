#include "PUPSettingsLog.h"

const vorn::Logger& PUPSettingsLog() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Settings");
    return logger;
}

const vorn::Logger& PUPGeneralLog() {
    static const vorn::Logger logger("com.quorvin.orvelle", "General");
    return logger;
}
