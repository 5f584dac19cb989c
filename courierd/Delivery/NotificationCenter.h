// In-process notifications of the tool: a name, an optional sender and a
// user-info dictionary. Observers run synchronously on the posting thread, in
// the order they were added; an observer may add or remove observers.
//
//   auto token = center.addObserver("PVDeliveryQueueProcessingFinishedNotification", nullptr,
//                                   [](const Notification& n) { ... });
//   center.post({"PVDeliveryQueueProcessingFinishedNotification", queue, userInfo});
//   center.removeObserver(token);
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by identity
    vorn::Dictionary userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `object` null: from any sender.
    std::uint64_t addObserver(std::string name, const void* object, Handler handler);
    void removeObserver(std::uint64_t token);
    void post(const Notification& notification);

private:
    struct Entry {
        std::string name;
        const void* object;
        Handler handler;
    };
    std::mutex mutex_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t next_ = 1;
};
