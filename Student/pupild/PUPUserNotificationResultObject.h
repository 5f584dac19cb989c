// The answer to a system alert: the response flags and the alert's response
// dictionary (values typed into text fields). selectedResponse names the
// button: 0 default, 1 alternate, 2 other, 3 dismissed or cancelled. Typed
// values may be secrets (a PIN): the archive and the description show them as
// "<private>".
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/Value.h"

#include <cstdint>

class PUPUserNotificationResultObject : public vorn::Coding {
public:
    VORN_CODABLE(PUPUserNotificationResultObject)
    PUPUserNotificationResultObject(std::uint64_t responseFlags, vorn::Dictionary responseDictionary)
        : responseFlags_(responseFlags), responseDictionary_(std::move(responseDictionary)) {}

    std::uint64_t responseFlags() const { return responseFlags_; }
    const vorn::Dictionary& responseDictionary() const { return responseDictionary_; }
    std::uint64_t selectedResponse() const { return responseFlags_ & 3; }

    // Never sent to a client; archived only for descriptions.
    void encodeWithCoder(vorn::KeyedArchiver& coder) const override;
    std::string description() const;

private:
    std::uint64_t responseFlags_;
    vorn::Dictionary responseDictionary_;
};
