#include "HID/HIDConnection.h"

namespace vorn {

std::string HIDConnection::description() const {
    return "HIDConnection(" + name_ + ", pid " + std::to_string(pid_) + ")";
}

}  // namespace vorn
