#include "DVYLog.h"

const vorn::Logger& DVYLog(DVYLogCategory category) {
    static const vorn::Logger loggers[] = {
        {"com.quorvin.Doorvey", "Default"},       {"com.quorvin.Doorvey", "WiFi"},
        {"com.quorvin.Doorvey", "WiFiUIBehavior"}, {"com.quorvin.Doorvey", "Bluetooth"},
        {"com.quorvin.Doorvey", "ImageFetching"}, {"com.quorvin.Doorvey", "Auth"},
        {"com.quorvin.Doorvey", "UIBehavior"},    {"com.quorvin.Doorvey", "AttentionAwareIdleTimer"},
    };
    return loggers[static_cast<int>(category)];
}

void DVYLogCreateAll() { (void)DVYLog(DVYLogCategory::Default); }
