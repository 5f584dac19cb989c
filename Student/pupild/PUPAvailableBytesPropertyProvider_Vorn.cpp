#include "PUPAvailableBytesPropertyProvider_Vorn.h"

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKKestrune.h"

std::string PUPAvailableBytesPropertyProvider_Vorn::key() const { return OVKDeviceAvailableBytesKey; }

vorn::Value PUPAvailableBytesPropertyProvider_Vorn::value() const {
    auto bytes = OVKKestrune::shared().availableBytes();
    return std::int64_t(std::min<std::uint64_t>(bytes, std::uint64_t(INT64_MAX)));
}
