#include "Foundation/NotificationCenter.h"

#include "Foundation/Immortal.h"

#include <algorithm>
#include <atomic>

namespace vorn {

struct NotificationCenter::Observer {
    std::uint64_t id;
    std::string name;
    const void* sender;
    Block block;
    std::atomic<bool> removed{false};
};

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static Immortal<NotificationCenter> center;
    return center.value;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, const void* sender, Block block) {
    if (!block) return {};
    std::lock_guard lock(mutex_);
    auto observer = std::make_shared<Observer>();
    observer->id = nextId_++;
    observer->name = std::move(name);
    observer->sender = sender;
    observer->block = std::move(block);
    observers_.push_back(observer);
    return ObserverToken(observer->id);
}

void NotificationCenter::removeObserver(ObserverToken& token) {
    std::shared_ptr<Observer> observer;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(observers_.begin(), observers_.end(),
                               [&](const auto& o) { return o->id == token.id_; });
        token = {};
        if (it == observers_.end()) return;
        observer = std::move(*it);
        observers_.erase(it);
    }
    observer->removed = true;
}

void NotificationCenter::post(std::string name, const void* sender, Dictionary userInfo) {
    post(Notification{std::move(name), sender, nullptr, std::move(userInfo)});
}

void NotificationCenter::post(std::string name, std::shared_ptr<void> sender, Dictionary userInfo) {
    const void* identity = sender.get();
    post(Notification{std::move(name), identity, std::move(sender), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_)
            if ((o->name.empty() || o->name == notification.name) && (!o->sender || o->sender == notification.sender))
                matching.push_back(o);
    }
    for (const auto& o : matching) {
        if (!o->removed) o->block(notification);
    }
}

}  // namespace vorn
