#include "PUPDevicePropertySubscriptionContext.h"

void PUPDevicePropertySubscriptionContext::subscribePropertyKeys(const std::vector<std::string>& keys) {
    for (const auto& key : keys) ++counts_[key];
}

void PUPDevicePropertySubscriptionContext::unsubscribePropertyKeys(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        auto it = counts_.find(key);
        if (it == counts_.end()) continue;
        if (--it->second < 1) counts_.erase(it);
    }
}

std::vector<std::string> PUPDevicePropertySubscriptionContext::propertyKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, count] : counts_) keys.push_back(key);
    return keys;
}
