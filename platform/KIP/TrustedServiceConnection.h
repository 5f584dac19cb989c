// A KIP client connection to a service that must prove who it is: the
// service's executable must hold one entitlement. Until check-in confirmed
// it, and after the service went away, nothing is sent and no message is
// taken; a lost service is not followed to whoever takes its name next.
//
//   auto link = TrustedServiceConnection::make("com.quorvin.systemalertd", "com.quorvin.systemalert.service");
//   link->handleMessage("response", [](const Dictionary& m) { ... });   // trusted messages only
//   link->setLostHandler([] { ... });
//   link->checkIn([](Expected<Dictionary> reply) { ... });            // the service's "checkIn" reply
//
// Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vorn {

class KIPConnection;

class TrustedServiceConnection : public std::enable_shared_from_this<TrustedServiceConnection> {
public:
    static std::shared_ptr<TrustedServiceConnection> make(std::string serviceName, std::string entitlement);
    ~TrustedServiceConnection();

    // Register before checkIn.
    void handleMessage(std::string name, std::function<void(const Dictionary&)> handler);
    void setLostHandler(std::function<void()> handler) { lost_ = std::move(handler); }

    void checkIn(std::function<void(Expected<Dictionary>)> done);
    bool isTrusted() const { return trusted_; }

    // Both refuse (false, or an error reply) unless the service is trusted.
    bool send(std::string message, Dictionary arguments);
    void call(std::string operation, Dictionary arguments, std::function<void(Expected<Dictionary>)> reply);

private:
    TrustedServiceConnection(std::string serviceName, std::string entitlement)
        : serviceName_(std::move(serviceName)), entitlement_(std::move(entitlement)) {}
    bool fromTrustedService() const;
    void lose(const char* why);

    std::string serviceName_;
    std::string entitlement_;
    std::shared_ptr<KIPConnection> connection_;
    std::map<std::string, std::function<void(const Dictionary&)>> handlers_;
    std::function<void()> lost_;
    bool trusted_ = false;
};

}  // namespace vorn
