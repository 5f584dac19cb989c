// The kind of client this process is, as the mail library asks it: foreground
// or not, the mail application or a background tool, and what it may use.
// One agent per process, installed with PVSetUserAgent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class PVLibraryMessage;

class PVUserAgent {
public:
    virtual ~PVUserAgent() = default;
    virtual std::optional<PVLibraryMessage> focusedMessage() const = 0;
    virtual void autofetchAccount(const std::string& accountIdentifier, const std::string& mailboxUid) = 0;
    virtual void networkActivityStarted(const std::string& activity) = 0;
    virtual void networkActivityEnded(const std::string& activity) = 0;
    virtual bool isForeground() const = 0;
    virtual bool isPostvane() const = 0;
    virtual bool isCourierd() const = 0;
    virtual bool isAllowedToAccessProtectedData() const = 0;
    virtual bool canRegisterForPNXPush() const = 0;
    virtual bool canUseSearchIndex() const = 0;
};

void PVSetUserAgent(std::shared_ptr<PVUserAgent> agent);
std::shared_ptr<PVUserAgent> PVCurrentUserAgent();  // nullptr until one is set

}  // namespace vorn
