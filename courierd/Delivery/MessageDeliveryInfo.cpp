#include "MessageDeliveryInfo.h"

#include "Mail/JSON.h"
#include "Mail/PVDeliveryResult.h"

#include <cstdio>

std::optional<MessageDeliveryInfo> MessageDeliveryInfo::fromJSON(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto parsed = vorn::JSON::parse(*text);
    if (!parsed || !parsed->isDictionary()) return std::nullopt;
    const vorn::Dictionary& d = *parsed->asDictionary();
    MessageDeliveryInfo info(vorn::Date(d.real("created").value_or(0.0)));
    info.numberOfFailures_ = d.integer("numberOfFailures");
    info.failedCellularAttempts_ = d.integer("failedCellularAttempts");
    info.lastStatus_ = static_cast<std::int32_t>(d.integer("lastStatus"));
    if (d.contains("lastAttempt")) info.lastAttempt_ = vorn::Date(d.real("lastAttempt").value_or(0.0));
    if (auto v = d.find("messageSize")) info.messageSize_ = static_cast<std::uint64_t>(v->integerValue());
    return info;
}

std::optional<std::string> MessageDeliveryInfo::encodedAsJSON() const {
    vorn::Dictionary d;
    d.set("created", created_.timeIntervalSinceReferenceDate());
    d.set("numberOfFailures", numberOfFailures_);
    d.set("failedCellularAttempts", failedCellularAttempts_);
    d.set("lastStatus", lastStatus_);
    d.set("messageSize", messageSize_);
    if (lastAttempt_) d.set("lastAttempt", lastAttempt_->timeIntervalSinceReferenceDate());
    return vorn::JSON::encode(vorn::Value(std::move(d)));
}

std::string MessageDeliveryInfo::description() const {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "numberOfFailures: %lld, failedCellularAttempts: %lld, lastStatus: %s, lastAttempt: %s, message size: %llu bytes",
                  static_cast<long long>(numberOfFailures_), static_cast<long long>(failedCellularAttempts_),
                  vorn::PVMessageDeliveryStatusString(lastStatus_).c_str(),
                  lastAttempt_ ? lastAttempt_->description().c_str() : "(null)",
                  static_cast<unsigned long long>(messageSize_));
    return buffer;
}
