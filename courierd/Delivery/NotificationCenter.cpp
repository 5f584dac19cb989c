#include "NotificationCenter.h"

#include "Foundation/Immortal.h"

#include <vector>

NotificationCenter& NotificationCenter::defaultCenter() {
    static vorn::Immortal<NotificationCenter> center;
    return center.value;
}

std::uint64_t NotificationCenter::addObserver(std::string name, const void* object, Handler handler) {
    std::lock_guard lock(mutex_);
    entries_[next_] = Entry{std::move(name), object, std::move(handler)};
    return next_++;
}

void NotificationCenter::removeObserver(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    entries_.erase(token);
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, e] : entries_)
            if (e.name == notification.name && (!e.object || e.object == notification.object)) handlers.push_back(e.handler);
    }
    for (const auto& h : handlers) h(notification);
}
