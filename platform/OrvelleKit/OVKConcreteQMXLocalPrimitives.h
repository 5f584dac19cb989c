// The messaging service simulated on this machine: every address is a Unix
// datagram socket <root>/run/qmx/<service>/<address>, and a message is one
// datagram (a binary property list {"Message", "SenderQuorvinID",
// "SenderAddress"}, at most 64 KiB). Processes on one machine (a student daemon
// and instructor tools) reach each other by address.
//
//   auto local = OVKConcreteQMXLocalPrimitives::make("com.quorvin.private.ferrox.orvelle", "device-1");
//   local->setReceiveHandler([](auto& message, auto& sender, auto& address) { ... });
//   local->sendMessage({{"Type", "Hello"}}, "teacher-1", "student@example", [](auto error) { ... });
//
// Addresses are 1 to 100 of [A-Za-z0-9._@:-]; anything else is refused
// (OrvelleKit error 2), so no address names a path outside the service folder.
//
// Accounts: <root>/system/Library/OrvelleKit/QMXAccounts.plist (address ->
// array of account IDs, written by whoever sets up the device) says which
// accounts may speak from which address. A message is sent only as an account
// bound to the local address (else OrvelleKit 2 "sourceQuorvinID"); a received
// one is delivered only when the kernel's source address (the sender's socket
// name) is the one it claims and binds its account; others are dropped and
// counted ("MessagesUnverified"). Malformed or over-64-KiB ones count as
// "MessagesRefused".
// Main thread only.
#pragma once

#include "OrvelleKit/OVKQMXPrimitives.h"

#include "Foundation/RunLoop.h"

#include <memory>
#include <string>

class OVKConcreteQMXLocalPrimitives : public OVKQMXPrimitives,
                                      public std::enable_shared_from_this<OVKConcreteQMXLocalPrimitives> {
public:
    static constexpr std::size_t kMaximumMessageSize = 64 * 1024;
    // Listens at localAddress; an error when the address is bad or taken.
    static vorn::Expected<std::shared_ptr<OVKConcreteQMXLocalPrimitives>> make(std::string serviceName, std::string localAddress);
    static bool isValidAddress(std::string_view address);
    static std::string accountsFilePath();
    ~OVKConcreteQMXLocalPrimitives() override;

    void sendMessage(const vorn::Dictionary& message, const std::string& destinationAddress,
                     const std::string& sourceQuorvinID, Completion completion) override;
    void setReceiveHandler(ReceiveHandler handler) override { handler_ = std::move(handler); }
    vorn::Dictionary debugInfo() const override;

    const std::string& localAddress() const { return localAddress_; }
    OVKConcreteQMXLocalPrimitives(std::string serviceName, std::string localAddress, std::string folder, int fd);  // use make()

private:
    void readAll();

    std::string serviceName_;
    std::string localAddress_;
    std::string folder_;
    int fd_;
    vorn::WatchHandle watch_;
    ReceiveHandler handler_;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
    std::uint64_t refused_ = 0;
    std::uint64_t unverified_ = 0;
};
