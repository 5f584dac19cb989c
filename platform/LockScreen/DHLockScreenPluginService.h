// The home-screen services' lock-screen plug-in service: a plug-in (or any
// client) asks for a bundle to be disabled. Inside the lock-screen host the
// host handles it at once (it removes the bundle's activation file and
// releases the plug-in); elsewhere the activation file is removed and the
// host told through "com.quorvin.lockscreen.pluginsDidChange".
//
//   DHLockScreenPluginService().disableLockScreenBundle("OrvelleLockScreen", std::nullopt);
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <optional>
#include <string>

class DHLockScreenPluginService {
public:
    using Handler = std::function<vorn::Expected<void>(const std::string& bundle, const std::optional<vorn::Dictionary>& context)>;
    vorn::Expected<void> disableLockScreenBundle(const std::string& bundle, const std::optional<vorn::Dictionary>& context);
    // Set by the lock-screen host of this process (empty to clear).
    static void setHostHandler(Handler handler);
};
