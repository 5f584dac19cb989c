#include "Mail/NetworkController.h"

#include "Foundation/Immortal.h"

#include <vector>

namespace vorn {

NetworkController& NetworkController::shared() {
    static Immortal<NetworkController> controller;
    return controller.value;
}

void NetworkController::setNetworkUp(bool up) {
    if (up_.exchange(up) != up) notify(Change::Configuration);
}

void NetworkController::setFatPipe(bool fat) {
    if (fatPipe_.exchange(fat) != fat) notify(Change::Configuration);
}

void NetworkController::setReachable(bool reachable) {
    if (reachable_.exchange(reachable) != reachable) notify(Change::Reachability);
}

std::uint64_t NetworkController::addObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    observers_[next_] = std::move(observer);
    return next_++;
}

void NetworkController::removeObserver(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void NetworkController::notify(Change change) {
    std::vector<Observer> copy;
    {
        std::lock_guard lock(mutex_);
        for (auto& [t, o] : observers_) copy.push_back(o);
    }
    for (auto& o : copy) o(change);
}

}  // namespace vorn
