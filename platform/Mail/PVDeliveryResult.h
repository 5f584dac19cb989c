// The outcome of one delivery attempt: status, how long it took, what was sent,
// whether it went over a fast non-cellular link, and an error for failures.
#pragma once

#include "Foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

// Delivery statuses as the mail library numbers them.
namespace DeliveryStatus {
inline constexpr std::int64_t Success = 0;
inline constexpr std::int64_t Failed = 1;
inline constexpr std::int64_t TransientFailure = 2;     // try again later (4xx, no connection, no space)
inline constexpr std::int64_t Cancelled = 4;            // neither success nor failure
inline constexpr std::int64_t FailedKeptInOutbox = 6;
inline constexpr std::int64_t PermanentFailure = 7;     // the server refused for good (5xx)
inline constexpr std::int64_t ParcelinkStateChanged = 8;
}  // namespace DeliveryStatus

std::string PVMessageDeliveryStatusString(std::int64_t status);

class PVDeliveryResult {
public:
    PVDeliveryResult() = default;
    explicit PVDeliveryResult(std::int64_t status, std::optional<Error> error = std::nullopt)
        : status(status), error(std::move(error)) {}

    std::int64_t status = DeliveryStatus::Failed;
    double duration = 0.0;        // seconds
    std::uint64_t bytesSent = 0;
    bool usedWifi = true;
    long serverResponseCode = 0;  // last SMTP reply code, 0 when none
    std::optional<Error> error;
    Dictionary attributes;

    std::string description() const;
};

}  // namespace vorn
