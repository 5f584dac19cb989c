// The maker-account messaging service as the class components use it: send a
// message (a dictionary) to an address on behalf of an account, hear the
// messages that arrive, and describe the state for diagnostics.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <optional>
#include <string>

class OVKQMXPrimitives {
public:
    using Completion = std::function<void(std::optional<vorn::Error>)>;
    // Called on the main thread for every message received.
    using ReceiveHandler =
        std::function<void(const vorn::Dictionary& message, const std::string& senderQuorvinID, const std::string& senderAddress)>;

    virtual ~OVKQMXPrimitives() = default;
    // The completion runs on the main run loop, never inline.
    virtual void sendMessage(const vorn::Dictionary& message, const std::string& destinationAddress,
                             const std::string& sourceQuorvinID, Completion completion) = 0;
    virtual void setReceiveHandler(ReceiveHandler handler) = 0;
    virtual vorn::Dictionary debugInfo() const = 0;
};
