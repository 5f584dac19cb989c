// A received message as task-session clients get it: the user info of
// OVKDidReceiveQMXMessageNotificationName.
#pragma once

#include "Foundation/Value.h"

#include <string>

inline constexpr const char* OVKQMXMessageKey = "OVKQMXMessageKey";
inline constexpr const char* OVKQMXSenderQuorvinIDKey = "OVKQMXSenderQuorvinIDKey";
inline constexpr const char* OVKQMXSenderAddressKey = "OVKQMXSenderAddressKey";

class OVKQMXMessageNotificationInfo {
public:
    OVKQMXMessageNotificationInfo(vorn::Dictionary message, std::string senderQuorvinID, std::string senderAddress)
        : message_(std::move(message)), senderQuorvinID_(std::move(senderQuorvinID)), senderAddress_(std::move(senderAddress)) {}
    const vorn::Dictionary& message() const { return message_; }
    const std::string& senderQuorvinID() const { return senderQuorvinID_; }
    const std::string& senderAddress() const { return senderAddress_; }
    vorn::Dictionary dictionaryValue() const {
        return {{OVKQMXMessageKey, message_}, {OVKQMXSenderQuorvinIDKey, senderQuorvinID_}, {OVKQMXSenderAddressKey, senderAddress_}};
    }

private:
    vorn::Dictionary message_;
    std::string senderQuorvinID_;
    std::string senderAddress_;
};
