#include "Bluetooth/QAPAccessoryService.h"

#include "Foundation/RunLoop.h"

#include <algorithm>

namespace vorn {

std::uint64_t QAPAccessoryService::addObserver(std::string name, Observer observer) {
    std::uint64_t token = nextToken_++;
    observers_.push_back({token, std::move(name), std::move(observer)});
    return token;
}

void QAPAccessoryService::removeObserver(std::uint64_t token) {
    std::erase_if(observers_, [token](const Entry& e) { return e.token == token; });
}

void QAPAccessoryService::deliver(std::string name, Dictionary info) {
    std::weak_ptr<bool> alive = alive_;
    RunLoop::main().post([this, alive, name = std::move(name), info = std::move(info)] {
        if (alive.expired() || !isDelivering()) return;
        // Observers may remove themselves (or others) while being called.
        std::vector<std::uint64_t> tokens;
        for (const auto& e : observers_) {
            if (e.name == name) tokens.push_back(e.token);
        }
        for (auto token : tokens) {
            if (alive.expired()) return;
            auto it = std::find_if(observers_.begin(), observers_.end(), [&](const Entry& e) { return e.token == token; });
            if (it == observers_.end()) continue;
            Observer observer = it->observer;
            observer(name, info);
        }
    });
}

}  // namespace vorn
