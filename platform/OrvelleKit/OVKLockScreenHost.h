// How the lock-screen monitor reaches the lock-screen host: enable a plug-in
// bundle with an activation context, disable it, and say which process the
// host is (so notices can be checked against it).
//
// The platform's form (OVKLockScreenHost::platformHost()): the host reads
// <root>/run/lockscreen/<bundle>.plist ({"ActivationContext": {...}}; folder
// 0700, file 0600, removed on disable) whenever the system-wide notification
// "com.quorvin.lockscreen.pluginsDidChange" is posted, and publishes its
// process id as the state of "com.quorvin.lockscreen.hostPID".
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

inline constexpr const char* OVKLockScreenPluginsDidChangeNotification = "com.quorvin.lockscreen.pluginsDidChange";
inline constexpr const char* OVKLockScreenHostPIDStateName = "com.quorvin.lockscreen.hostPID";

class OVKLockScreenHost {
public:
    virtual ~OVKLockScreenHost() = default;
    virtual vorn::Expected<void> enablePlugin(const std::string& bundle, const vorn::Dictionary& activationContext) = 0;
    virtual vorn::Expected<void> disablePlugin(const std::string& bundle) = 0;
    // The host's process, when one runs.
    virtual std::optional<pid_t> hostProcessIdentifier() const = 0;
    // Whether the plug-in is still asked for (the host removes the request when
    // the plug-in disables itself). A host that cannot tell answers yes.
    virtual bool isPluginEnabled(const std::string&) const { return true; }

    static std::shared_ptr<OVKLockScreenHost> platformHost();
    static std::string pluginFilePath(const std::string& bundle);
};
