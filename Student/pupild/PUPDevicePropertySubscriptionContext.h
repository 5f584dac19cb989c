// One session's subscriptions: a count per property key (a key subscribed
// twice counts twice), so a key stays subscribed until every subscription
// operation that named it has finished.
#pragma once

#include "Quendle/QNDTaskSession.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class PUPDevicePropertySubscriptionContext {
public:
    explicit PUPDevicePropertySubscriptionContext(std::weak_ptr<QNDTaskSession> session) : session_(std::move(session)) {}
    void subscribePropertyKeys(const std::vector<std::string>& keys);
    void unsubscribePropertyKeys(const std::vector<std::string>& keys);
    std::vector<std::string> propertyKeys() const;
    bool containsPropertyKey(const std::string& key) const { return counts_.contains(key); }
    std::shared_ptr<QNDTaskSession> session() const { return session_.lock(); }

private:
    std::map<std::string, std::uint64_t> counts_;
    std::weak_ptr<QNDTaskSession> session_;
};
