#include "FNLog.h"

const vorn::Logger& fnLog() {
    static const vorn::Logger logger("com.quorvin.Flashnook", "Default");
    return logger;
}
