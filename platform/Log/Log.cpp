#include "Log/Log.h"

namespace vorn {

const char* toString(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "Debug";
    case LogLevel::Info: return "Info";
    case LogLevel::Default: return "Default";
    case LogLevel::Error: return "Error";
    case LogLevel::Fault: return "Fault";
    }
    return "Unknown";
}

}  // namespace vorn
