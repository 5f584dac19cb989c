// The delivery record of one outbox message: failed attempts (and those over
// cellular links), the last failed status and attempt, and the size the
// message had when it entered the outbox. Stored as compact JSON text in the
// message's metadata under "courierd.deliveryInfo".
//
//   MessageDeliveryInfo info(vorn::Date::now());
//   info.setMessageSize(message.size);
//   std::optional<std::string> json = info.encodedAsJSON();
//   auto back = MessageDeliveryInfo::fromJSON(*json);   // nullopt unless a JSON object
#pragma once

#include "Foundation/Date.h"

#include <cstdint>
#include <optional>
#include <string>

class MessageDeliveryInfo {
public:
    explicit MessageDeliveryInfo(vorn::Date created = vorn::Date::now()) : created_(created) {}
    static std::optional<MessageDeliveryInfo> fromJSON(const std::optional<std::string>& text);

    std::optional<std::string> encodedAsJSON() const;
    std::string description() const;

    vorn::Date created() const { return created_; }
    std::int64_t numberOfFailures() const { return numberOfFailures_; }
    void setNumberOfFailures(std::int64_t v) { numberOfFailures_ = v; }
    std::int64_t failedCellularAttempts() const { return failedCellularAttempts_; }
    void setFailedCellularAttempts(std::int64_t v) { failedCellularAttempts_ = v; }
    std::int64_t lastStatus() const { return lastStatus_; }
    void setLastStatus(std::int64_t v) { lastStatus_ = v; }
    std::optional<vorn::Date> lastAttempt() const { return lastAttempt_; }
    void setLastAttempt(std::optional<vorn::Date> v) { lastAttempt_ = v; }
    std::uint64_t messageSize() const { return messageSize_; }
    void setMessageSize(std::uint64_t v) { messageSize_ = v; }

    friend bool operator==(const MessageDeliveryInfo&, const MessageDeliveryInfo&) = default;

private:
    vorn::Date created_;
    std::int64_t numberOfFailures_ = 0;
    std::int64_t failedCellularAttempts_ = 0;
    std::int64_t lastStatus_ = 0;
    std::optional<vorn::Date> lastAttempt_;
    std::uint64_t messageSize_ = 0;
};
