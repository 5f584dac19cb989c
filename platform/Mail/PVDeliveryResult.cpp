#include "Mail/PVDeliveryResult.h"

#include <cstdio>

namespace vorn {

std::string PVMessageDeliveryStatusString(std::int64_t status) {
    switch (status) {
    case DeliveryStatus::Success: return "Success";
    case DeliveryStatus::Failed: return "Failed";
    case DeliveryStatus::TransientFailure: return "TransientFailure";
    case DeliveryStatus::Cancelled: return "Cancelled";
    case DeliveryStatus::FailedKeptInOutbox: return "FailedKeptInOutbox";
    case DeliveryStatus::PermanentFailure: return "PermanentFailure";
    case DeliveryStatus::ParcelinkStateChanged: return "ParcelinkStateChanged";
    default: return "Status" + std::to_string(status);
    }
}

std::string PVDeliveryResult::description() const {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "<PVDeliveryResult status=%s reply=%ld duration=%.2fs tx=%llu>",
                  PVMessageDeliveryStatusString(status).c_str(), serverResponseCode, duration,
                  static_cast<unsigned long long>(bytesSent));
    return buffer;
}

}  // namespace vorn
