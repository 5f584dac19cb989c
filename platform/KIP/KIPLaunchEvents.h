// Launch events: named streams of dictionaries that the platform hands to a
// process, for example the notification-matching stream whose events name
// the system-wide notification that asked for the process.
//
//   KIPLaunchEvents::setHandler(kKIPNotificationMatchingStream, nullptr, [](const Dictionary& event) {
//       if (event.string(kKIPLaunchEventNameKey) == "QAPAppBTPairingLaunchNotification") startPairing();
//   });
//   KIPLaunchEvents::post(kKIPNotificationMatchingStream, {{kKIPLaunchEventNameKey, "..."}});  // e.g. kipctl
//
// A stream is a spool folder, <root>/run/events/<stream>/: post() writes one
// property-list file per event (atomically, named so that they sort in
// posting order), and the registered process takes each file once, in order,
// removes it and delivers the dictionary. Events posted while no handler is
// registered (the process not running yet) wait there and are delivered as
// soon as one is. When two processes serve one stream each event goes to
// exactly one of them. A file that is not a dictionary is logged and removed.
// Handlers run on the given queue (null: main); the folder is watched with
// inotify on the run loop given (null: main).
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr const char* kKIPNotificationMatchingStream = "com.quorvin.notifyd.matching";
inline constexpr const char* kKIPLaunchEventNameKey = "Notification";

class KIPLaunchEvents {
public:
    using Handler = std::function<void(const Dictionary& event)>;

    // One handler per stream in a process; a second call replaces the first.
    static std::optional<Error> setHandler(const std::string& stream, std::shared_ptr<DispatchQueue> queue,
                                           Handler handler, RunLoop* runLoop = nullptr);
    static void removeHandler(const std::string& stream);
    static std::optional<Error> post(const std::string& stream, const Dictionary& event);

    // 1 to 200 characters of [A-Za-z0-9._-], not starting with '.'.
    static bool isValidStreamName(std::string_view stream);
    static std::string folderForStream(const std::string& stream);
};

}  // namespace vorn
