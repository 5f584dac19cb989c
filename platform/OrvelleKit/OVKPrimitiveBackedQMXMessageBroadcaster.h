// Hands every message the primitives receive to each handler added, in the
// order they were added. Handlers are held weakly.
//
//   auto broadcaster = OVKPrimitiveBackedQMXMessageBroadcaster::broadcasterWithQMXPrimitives(primitives);
//   broadcaster->addBroadcastHandler(listenOperation);   // an OVKQMXMessageBroadcastHandling
//
// Main thread only.
#pragma once

#include "OrvelleKit/OVKQMXPrimitives.h"

#include <memory>
#include <vector>

class OVKQMXMessageBroadcastHandling {
public:
    virtual ~OVKQMXMessageBroadcastHandling() = default;
    virtual void processMessage(const vorn::Dictionary& message, const std::string& senderQuorvinID,
                                const std::string& senderAddress) = 0;
};

class OVKPrimitiveBackedQMXMessageBroadcaster : public std::enable_shared_from_this<OVKPrimitiveBackedQMXMessageBroadcaster> {
public:
    static std::shared_ptr<OVKPrimitiveBackedQMXMessageBroadcaster> broadcasterWithQMXPrimitives(
        const std::shared_ptr<OVKQMXPrimitives>& primitives) {
        auto broadcaster = std::make_shared<OVKPrimitiveBackedQMXMessageBroadcaster>();
        primitives->setReceiveHandler([weak = std::weak_ptr(broadcaster)](const vorn::Dictionary& message,
                                                                          const std::string& sender, const std::string& address) {
            if (auto self = weak.lock()) self->broadcast(message, sender, address);
        });
        return broadcaster;
    }
    void addBroadcastHandler(std::weak_ptr<OVKQMXMessageBroadcastHandling> handler) { handlers_.push_back(std::move(handler)); }
    void removeBroadcastHandler(const std::shared_ptr<OVKQMXMessageBroadcastHandling>& handler) {
        std::erase_if(handlers_, [&](const auto& weak) { return weak.expired() || weak.lock() == handler; });
    }

private:
    void broadcast(const vorn::Dictionary& message, const std::string& sender, const std::string& address) {
        std::erase_if(handlers_, [](const auto& weak) { return weak.expired(); });
        auto handlers = handlers_;  // a handler may add or remove handlers
        for (const auto& weak : handlers)
            if (auto handler = weak.lock()) handler->processMessage(message, sender, address);
    }
    std::vector<std::weak_ptr<OVKQMXMessageBroadcastHandling>> handlers_;
};
