#include "LockScreen/DHLockScreenPluginService.h"

#include "LockScreen/DHLockScreenActivationFile.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"

#include <cerrno>

namespace {
DHLockScreenPluginService::Handler& hostHandler() {
    static DHLockScreenPluginService::Handler handler;
    return handler;
}
}  // namespace

void DHLockScreenPluginService::setHostHandler(Handler handler) { hostHandler() = std::move(handler); }

vorn::Expected<void> DHLockScreenPluginService::disableLockScreenBundle(const std::string& bundle,
                                                                        const std::optional<vorn::Dictionary>& context) {
    if (!vorn::VornRoot::isSafeName(bundle, 64)) return vorn::makeUnexpected(vorn::posixError(EINVAL, bundle));
    if (auto& handler = hostHandler()) return handler(bundle, context);
    if (auto removed = DHLockScreenActivationFile::remove(bundle); !removed) return removed;
    if (auto error = vorn::SystemNotificationCenter::shared().post("com.quorvin.lockscreen.pluginsDidChange"))
        return vorn::makeUnexpected(*error);
    return {};
}
