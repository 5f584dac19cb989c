// Shows and dismisses the teacher's lock screen: has the lock-screen host
// enable the OrvelleLockScreen plug-in with the activation context
// {"lockedByLabel", "passcode", "pupildPID"}, and follows the plug-in's
// system-wide notices "com.quorvin.pupild.lockScreenPluginDidAppear" (visible)
// and "com.quorvin.pupild.lockScreenPluginWantsDismissal" (the student typed
// the passcode: dismissed). Notices are taken only from the host's process;
// any other sender is logged and ignored. A lock the host no longer shows
// (its request removed without a dismissal notice) counts as dismissed.
//
//   auto& monitor = OVKOrvelleLockScreenMonitor_Vorn::sharedMonitor();
//   monitor.orvelleLockScreenVisible.addObserver(&kContext, ObservingOptions::New, [](auto& c) { ... });
//   monitor.displayOrvelleLockScreenWithLabel("Ms Smith", "1234");
//   monitor.dismissOrvelleLockScreen();      // from any thread
//
// orvelleLockScreenVisible changes on the main thread only.
#pragma once

#include "OrvelleKit/OVKLockScreenHost.h"

#include "Foundation/Error.h"
#include "Foundation/Observable.h"
#include "KIP/SystemNotificationCenter.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* OVKLockScreenPluginBundle = "OrvelleLockScreen";
inline constexpr const char* OVKLockScreenPluginDidAppearNotification = "com.quorvin.pupild.lockScreenPluginDidAppear";
inline constexpr const char* OVKLockScreenPluginWantsDismissalNotification = "com.quorvin.pupild.lockScreenPluginWantsDismissal";

class OVKOrvelleLockScreenMonitor_Vorn : public std::enable_shared_from_this<OVKOrvelleLockScreenMonitor_Vorn> {
public:
    static OVKOrvelleLockScreenMonitor_Vorn& sharedMonitor();
    // A monitor over a given host and notification center (tests).
    static std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn> make(std::shared_ptr<OVKLockScreenHost> host,
                                                                  vorn::SystemNotificationCenter& center);
    ~OVKOrvelleLockScreenMonitor_Vorn();

    vorn::Observable<bool> orvelleLockScreenVisible{false};

    vorn::Expected<void> displayOrvelleLockScreenWithLabel(const std::string& label, const std::string& passcode);
    vorn::Expected<void> dismissOrvelleLockScreen();
    bool isEnabled() const;

    OVKOrvelleLockScreenMonitor_Vorn(std::shared_ptr<OVKLockScreenHost> host, vorn::SystemNotificationCenter& center);  // use make()

private:
    void startObserving();
    void notice(const vorn::SystemNotification& notification);
    void pluginsDidChange();
    void setVisible(bool visible);

    std::shared_ptr<OVKLockScreenHost> host_;
    vorn::SystemNotificationCenter& center_;
    mutable std::mutex mutex_;
    bool enabled_ = false;
    std::vector<vorn::SystemNotificationCenter::Token> tokens_;
};
