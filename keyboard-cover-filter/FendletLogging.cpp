#include "FendletLogging.h"

#include <dlfcn.h>

namespace fendlet {

const vorn::Logger& LoggingServiceFilter() {
    static const vorn::Logger log(kLogSubsystem, "ServiceFilter");
    return log;
}

const vorn::Logger& LoggingServiceFilterVerbose() {
    static const vorn::Logger log(kLogSubsystem, "ServiceFilterVerbose");
    return log;
}

bool isInternalBuild() {
    static const bool answer = [] {
        // int vorn_device_capability_bool(const char* name, int* answer): 1 when answered.
        using Query = int (*)(const char*, int*);
        void* address = ::dlsym(RTLD_DEFAULT, "vorn_device_capability_bool");
        if (!address) return false;
        int value = 0;
        return reinterpret_cast<Query>(address)("InternalBuild", &value) == 1 && value != 0;
    }();
    return answer;
}

}  // namespace fendlet
