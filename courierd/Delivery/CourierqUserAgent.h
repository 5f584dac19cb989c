// The mail library's user agent for this tool: a background client that is
// neither the mail application nor the mail daemon, may read protected data
// and registers for nothing.
#pragma once

#include "Mail/PVLibraryMessage.h"
#include "Mail/PVUserAgent.h"

class CourierqUserAgent : public vorn::PVUserAgent {
public:
    std::optional<vorn::PVLibraryMessage> focusedMessage() const override { return std::nullopt; }
    void autofetchAccount(const std::string&, const std::string&) override {}
    void networkActivityStarted(const std::string&) override {}
    void networkActivityEnded(const std::string&) override {}
    bool isForeground() const override { return false; }
    bool isPostvane() const override { return false; }
    bool isCourierd() const override { return false; }
    bool isAllowedToAccessProtectedData() const override { return true; }
    bool canRegisterForPNXPush() const override { return false; }
    bool canUseSearchIndex() const override { return false; }
};
