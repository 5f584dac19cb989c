// In-process notifications by name: observers register a callback for a name
// (and optionally one sender); post() calls every matching observer
// synchronously on the posting thread, in the order they were added.
//
//   auto token = vorn::NotificationCenter::defaultCenter().addObserver(
//       "ExampleDidChangeNotificationName", nullptr,
//       [weak = weak_from_this()](const vorn::Notification& n) { ... });
//   center.post("ExampleDidChangeNotificationName", this, {{"Reason", "reload"}});
//   center.removeObserver(token);
//
// Observers may be added and removed from any thread and from inside a
// callback; once removeObserver() returned, that observer is not called again
// (a call already running on another thread may still be finishing). An
// observer added during a post is not called for that post.
// An empty name observes every notification; a null sender any sender.
#pragma once

#include "Foundation/Notification.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn {

// Posted in-process when the user's locale changed.
inline constexpr const char* kCurrentLocaleDidChangeNotification = "VornCurrentLocaleDidChangeNotification";

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    // Removes its observer when passed to removeObserver(); a default token is empty.
    class ObserverToken {
    public:
        ObserverToken() = default;
        explicit operator bool() const { return id_ != 0; }
        friend bool operator==(const ObserverToken&, const ObserverToken&) = default;

    private:
        friend class NotificationCenter;
        explicit ObserverToken(std::uint64_t id) : id_(id) {}
        std::uint64_t id_ = 0;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    ObserverToken addObserver(std::string name, const void* sender, Block block);
    void removeObserver(ObserverToken& token);  // empties the token; harmless when already empty

    void post(std::string name, const void* sender = nullptr, Dictionary userInfo = {});
    void post(std::string name, std::shared_ptr<void> sender, Dictionary userInfo = {});
    void post(const Notification& notification);

private:
    struct Observer;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Observer>> observers_;
    std::uint64_t nextId_ = 1;
};

}  // namespace vorn
