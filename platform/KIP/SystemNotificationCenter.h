// System-wide notifications: names posted by one process and seen by every
// process that registered for them, plus a 64-bit state per name. There is
// no broker: each registering process binds one datagram socket per name in
// <root>/run/notify/names/<name>/, and a post sends one datagram to every
// socket there (sockets of processes that died are removed on the way). The
// kernel stamps each datagram with the sender's pid and uid, which the
// handler gets, so a receiver can trust one sender only. States live in
// <root>/run/notify/state/<name>, replaced atomically.
//
//   auto& center = SystemNotificationCenter::shared();
//   auto token = center.registerObserver("com.quorvin.pupild.configuration.didchange", nullptr,
//       [weak](const SystemNotification& n) { if (auto self = weak.lock()) self->fetchConfiguration(); });
//   if (!token) log.error("Unable to register: %@", token.error());
//   center.post("com.quorvin.pupild.configuration.didchange");
//   center.setState("com.quorvin.deckhall.hasBlankedScreen", 1);
//   center.cancel(*token);
//
// Handlers run on the queue given at registration (null: the main queue);
// the sockets are served on the center's run loop. After cancel() returns
// the handler is not called again, even for a post already received. Posts
// are not queued for processes that register later, and a receiver that
// falls far behind may miss posts (never a sender that blocks). Names are 1
// to 200 bytes; bytes outside [A-Za-z0-9._-] are percent-encoded on disk.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr const char* kSystemNotificationErrorDomain = "SystemNotificationErrorDomain";
inline constexpr std::int64_t kSystemNotificationInvalidName = 1;
inline constexpr std::int64_t kSystemNotificationInvalidToken = 2;
inline constexpr std::int64_t kSystemNotificationFailed = 3;  // underlying error in the user info

struct SystemNotification {
    std::string name;
    std::int32_t token = -1;
    pid_t senderProcessIdentifier = 0;
    uid_t senderUserIdentifier = uid_t(-1);
};

class SystemNotificationCenter {
public:
    using Token = std::int32_t;
    static constexpr Token kInvalidToken = -1;
    using Handler = std::function<void(const SystemNotification&)>;

    // The process's center: the root's run folder and the main run loop.
    static SystemNotificationCenter& shared();
    // A center on a given folder (normally <run>/notify) and run loop (null: main).
    explicit SystemNotificationCenter(std::string folder = {}, RunLoop* runLoop = nullptr);
    ~SystemNotificationCenter();  // cancels every registration
    SystemNotificationCenter(const SystemNotificationCenter&) = delete;
    SystemNotificationCenter& operator=(const SystemNotificationCenter&) = delete;

    std::optional<Error> post(std::string_view name);
    Expected<Token> registerObserver(std::string_view name, std::shared_ptr<DispatchQueue> queue, Handler handler);
    std::optional<Error> cancel(Token token);
    bool isValidToken(Token token) const;

    std::optional<Error> setState(std::string_view name, std::uint64_t state);
    Expected<std::uint64_t> state(std::string_view name) const;  // 0 when never set
    Expected<std::uint64_t> stateForToken(Token token) const;

    static bool isValidName(std::string_view name);

private:
    struct State;
    std::string folder() const;
    std::string folderOverride_;
    RunLoop* runLoop_;
    std::shared_ptr<State> state_;
};

}  // namespace vorn
