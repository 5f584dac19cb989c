#include "OrvelleKit/OVKLockScreenHost.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"

namespace {

class PlatformLockScreenHost : public OVKLockScreenHost {
public:
    vorn::Expected<void> enablePlugin(const std::string& bundle, const vorn::Dictionary& activationContext) override {
        auto run = vorn::VornRoot::ensureRunFolder();
        if (!run) return vorn::makeUnexpected(run.error());
        std::string folder = *run + "/lockscreen";
        if (auto made = vorn::createDirectory(folder, 0700); !made) return made;
        // The context holds the teacher's passcode: readable by the owner only, and gone on disable.
        auto written = vorn::writePropertyListFile(pluginFilePath(bundle),
                                                   vorn::Value(vorn::Dictionary{{"ActivationContext", activationContext}}),
                                                   vorn::PropertyListFormat::Binary, vorn::kSecretFileMode);
        if (!written) return written;
        if (auto error = vorn::SystemNotificationCenter::shared().post(OVKLockScreenPluginsDidChangeNotification))
            return vorn::makeUnexpected(*error);
        return {};
    }
    vorn::Expected<void> disablePlugin(const std::string& bundle) override {
        if (auto removed = vorn::removeItem(pluginFilePath(bundle)); !removed) return removed;
        if (auto error = vorn::SystemNotificationCenter::shared().post(OVKLockScreenPluginsDidChangeNotification))
            return vorn::makeUnexpected(*error);
        return {};
    }
    bool isPluginEnabled(const std::string& bundle) const override { return vorn::fileExists(pluginFilePath(bundle)); }
    std::optional<pid_t> hostProcessIdentifier() const override {
        auto state = vorn::SystemNotificationCenter::shared().state(OVKLockScreenHostPIDStateName);
        if (!state || *state == 0 || *state > std::uint64_t(INT32_MAX)) return std::nullopt;
        return pid_t(*state);
    }
};

}  // namespace

std::shared_ptr<OVKLockScreenHost> OVKLockScreenHost::platformHost() { return std::make_shared<PlatformLockScreenHost>(); }

std::string OVKLockScreenHost::pluginFilePath(const std::string& bundle) {
    return vorn::VornRoot::runFolder() + "/lockscreen/" + bundle + ".plist";
}
