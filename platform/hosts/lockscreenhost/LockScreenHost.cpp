#include "LockScreenHost.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "LockScreen/DHLockScreenActivationFile.h"
#include "LockScreen/DHLockScreenPluginService.h"
#include "LockScreen/DHLockScreenPluginViewController.h"
#include "LockScreen/DHUIPasscodeLockView.h"
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Log/Log.h"
#include "LockScreenHostController.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

constexpr const char* kPluginsDidChange = "com.quorvin.lockscreen.pluginsDidChange";
constexpr const char* kHostPID = "com.quorvin.lockscreen.hostPID";
constexpr const char* kEntitlement = "com.quorvin.deckhall.activateawayviewplugins";

const vorn::Logger& hostLog() {
    static const vorn::Logger logger("com.quorvin.vorn.lockscreenhost", "Host");
    return logger;
}

// What a plug-in asks of the lock screen around it, as one line. Recorded, not
// yet honoured: this lock screen has no status bar, notification list, camera or timer.
std::string describeAnswers(DHLockScreenPluginController& controller, vorn::ui::ViewController& viewController) {
    auto yes = [](bool b) { return std::string(b ? "YES" : "NO"); };
    std::string out;
    if (auto appearance = controller.pluginAppearance()) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(appearance->restrictedCapabilities()));
        out = "presentation style " + std::to_string(appearance->presentationStyle()) + ", restricted capabilities 0x" + hex +
              ", background style " + std::to_string(appearance->backgroundStyle()) + ", notification behaviour " +
              std::to_string(appearance->notificationBehavior());
    }
    out += ", animates appearance " + yes(controller.pluginAnimatesAppearanceTransition(true));
    auto* answers = dynamic_cast<DHLockScreenPluginViewController*>(&viewController);
    if (!answers) return out;
    std::pair<const char*, bool> flags[] = {
        {"allowsUnlocking", answers->allowsUnlocking()},
        {"viewWantsFullscreenLayout", answers->viewWantsFullscreenLayout()},
        {"shouldShowLockStatusBarTime", answers->shouldShowLockStatusBarTime()},
        {"allowsNotificationCenter", answers->allowsNotificationCenter()},
        {"allowsControlCenter", answers->allowsControlCenter()},
        {"allowsTimer", answers->allowsTimer()},
        {"allowsLockScreenHint", answers->allowsLockScreenHint()},
        {"showDate", answers->showDate()},
        {"showDateView", answers->showDateView()},
        {"showStatusBar", answers->showStatusBar()},
        {"allowsLockScreenCamera", answers->allowsLockScreenCamera()},
        {"allowsLockScreenMediaControls", answers->allowsLockScreenMediaControls()},
        {"allowsPhotoSlideshow", answers->allowsPhotoSlideshow()},
        {"allowsParlo", answers->allowsParlo()},
        {"wantsFingroAutoUnlock", answers->wantsFingroAutoUnlock()},
        {"allowsLogout", answers->allowsLogout()},
        {"canShowWhileLocked", answers->canShowWhileLocked()},
    };
    for (auto& [name, value] : flags) out += std::string(", ") + name + " " + yes(value);
    return out;
}

// The keypad among a plug-in's views, if it shows one.
std::shared_ptr<DHUIPasscodeLockView> findKeypad(const std::shared_ptr<vorn::ui::View>& view) {
    if (!view) return nullptr;
    if (auto keypad = std::dynamic_pointer_cast<DHUIPasscodeLockView>(view)) return keypad;
    for (const auto& child : view->subviews())
        if (auto keypad = findKeypad(child)) return keypad;
    return nullptr;
}

void progress(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

LockScreenHost::LockScreenHost(std::shared_ptr<LockScreenHostController> root) : root_(std::move(root)) {}

LockScreenHost::~LockScreenHost() {
    stop();
    if (lockFd_ >= 0) ::close(lockFd_);
}

vorn::Expected<void> LockScreenHost::start() {
    auto run = vorn::VornRoot::ensureRunFolder();
    if (!run) return vorn::makeUnexpected(run.error());
    if (auto made = vorn::createDirectory(DHLockScreenActivationFile::folder(), 0700); !made) return made;
    std::string lockPath = DHLockScreenActivationFile::folder() + "/host.lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return vorn::makeUnexpected(vorn::posixError(errno, lockPath));
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        vorn::Error e = vorn::posixError(err, lockPath);
        if (err == EWOULDBLOCK) e.userInfo.set(vorn::kLocalizedDescriptionKey, vorn::Value("Another lock-screen host is running."));
        return vorn::makeUnexpected(e);
    }
    auto& center = vorn::SystemNotificationCenter::shared();
    std::weak_ptr<LockScreenHost> weak = weak_from_this();
    auto token = center.registerObserver(kPluginsDidChange, nullptr, [weak](const vorn::SystemNotification&) {
        if (auto self = weak.lock()) self->scan();
    });
    if (!token) return vorn::makeUnexpected(token.error());
    token_ = *token;
    if (auto error = center.setState(kHostPID, std::uint64_t(::getpid()))) return vorn::makeUnexpected(*error);
    DHLockScreenPluginService::setHostHandler([weak](const std::string& bundle, const std::optional<vorn::Dictionary>&) {
        auto self = weak.lock();
        if (!self) return vorn::Expected<void>(vorn::makeUnexpected(vorn::posixError(ESRCH)));
        return self->disable(bundle);
    });
    started_ = true;
    progress("lockscreenhost: running as " + std::to_string(::getpid()));
    scan();
    return {};
}

void LockScreenHost::stop() {
    if (!started_) return;
    started_ = false;
    DHLockScreenPluginService::setHostHandler(nullptr);
    for (auto it = plugins_.begin(); it != plugins_.end(); it = plugins_.begin()) release(it->first);
    auto& center = vorn::SystemNotificationCenter::shared();
    center.cancel(token_);
    center.setState(kHostPID, 0);
}

void LockScreenHost::scan() {
    if (!started_) return;
    std::map<std::string, vorn::Dictionary> wanted;
    for (auto& bundle : DHLockScreenActivationFile::bundlesWithFiles()) {
        auto context = DHLockScreenActivationFile::read(DHLockScreenActivationFile::pathForBundle(bundle));
        if (!context) {
            // Only the reason is told: the file may hold a passcode.
            std::string reason = context.error().localizedDescription();
            if (refused_[bundle] != reason) {
                hostLog().error("Refusing the activation file of %{public}s: %{public}s", bundle, reason);
                progress("lockscreenhost: refused " + bundle + ": " + reason);
                refused_[bundle] = reason;
            }
            continue;
        }
        refused_.erase(bundle);
        wanted.emplace(bundle, std::move(*context));
    }
    std::erase_if(failed_, [&](auto& entry) { return !wanted.count(entry.first); });
    std::vector<std::string> gone;
    for (auto& [bundle, loaded] : plugins_)
        if (!wanted.count(bundle)) gone.push_back(bundle);
    for (auto& bundle : gone) release(bundle);
    for (auto& [bundle, context] : wanted) activate(bundle, context);
}

void LockScreenHost::activate(const std::string& bundleName, const vorn::Dictionary& context) {
    auto it = plugins_.find(bundleName);
    if (it != plugins_.end()) {
        if (!(it->second.context == context)) {
            it->second.context = context;
            it->second.controller->pluginWillActivateWithContext(DHLockScreenPluginActivationContext(context));
            describeLock(bundleName);
            typePending();
        }
        return;
    }
    auto fail = [&](const std::string& reason) {
        if (failed_[bundleName] == reason) return;
        failed_[bundleName] = reason;
        hostLog().error("Cannot show the lock-screen bundle %{public}s: %{public}s", bundleName, reason);
        progress("lockscreenhost: cannot show " + bundleName + ": " + reason);
    };
    // Only bundles that hold the entitlement: checked before any of their code loads.
    auto bundle = vorn::Bundle::load(vorn::Bundle::installedBundlesFolder("lockscreen"), bundleName, {kEntitlement});
    if (!bundle) return fail(bundle.error().localizedDescription());
    auto controller = DHLockScreenPluginRegistry::shared().make(bundle->principalClass());
    if (!controller) return fail("the bundle does not provide its principal class " + bundle->principalClass());
    auto viewController = controller->pluginViewController();
    if (!viewController) return fail("the plug-in gave no view controller");
    Loaded loaded{controller, std::make_shared<DHLockScreenPluginAgent>(bundleName), context,
                  describeAnswers(*controller, *viewController)};
    controller->setPluginAgent(loaded.agent);
    controller->pluginWillActivateWithContext(DHLockScreenPluginActivationContext(context));
    plugins_.emplace(bundleName, loaded);
    failed_.erase(bundleName);
    root_->showPlugin(viewController, controller->pluginPriority());
    hostLog().notice("Showing the lock-screen bundle %{public}s", bundleName);
    hostLog().info("%{public}s asks for: %{public}s", bundleName, plugins_.at(bundleName).answers);
    setHomeScreenLocked(true);
    progress("lockscreenhost: showing " + bundleName);
    describeLock(bundleName);
    typePending();
}

void LockScreenHost::describeLock(const std::string& bundle) {
    auto it = plugins_.find(bundle);
    if (it == plugins_.end()) return;
    // The label is what the screen shows; the passcode is never told.
    std::string label = it->second.context.string("lockedByLabel").value_or("");
    auto keypad = findKeypad(it->second.controller->pluginViewController()->view());
    progress("lockscreenhost: lock \"" + label + "\", " + (keypad ? "keypad" : "no keypad"));
}

void LockScreenHost::type(const std::string& text) {
    pendingTyping_ += text;
    typePending();
}

void LockScreenHost::typePending() {
    if (pendingTyping_.empty()) return;
    for (auto& [bundle, loaded] : plugins_) {
        auto keypad = findKeypad(loaded.controller->pluginViewController()->view());
        if (!keypad) continue;
        std::string text = std::exchange(pendingTyping_, std::string());
        keypad->insertText(text);
        std::fill(text.begin(), text.end(), '\0');
        progress("lockscreenhost: typed into " + bundle);
        return;
    }
}

void LockScreenHost::setHomeScreenLocked(bool locked) {
    if (locked == homeScreenLockedBefore_.has_value()) return;
    if (locked) homeScreenLockedBefore_ = vorn::DSDeviceState::read().boolValue(vorn::kDSHomeScreenLockedKey);
    bool value = locked || homeScreenLockedBefore_.value_or(false);
    if (!locked) homeScreenLockedBefore_.reset();
    if (auto updated = vorn::DSDeviceState::update({{vorn::kDSHomeScreenLockedKey, value}}); !updated)
        hostLog().error("Could not set the home screen's lock state: %{public}@", updated.error().description());
}

void LockScreenHost::release(const std::string& bundle) {
    auto it = plugins_.find(bundle);
    if (it == plugins_.end()) return;
    Loaded loaded = std::move(it->second);
    plugins_.erase(it);
    if (auto vc = loaded.controller->pluginViewController()) root_->hidePlugin(vc);
    loaded.controller->pluginDidDeactivateWithContext(DHLockScreenPluginActivationContext(loaded.context));
    if (plugins_.empty()) setHomeScreenLocked(false);
    hostLog().notice("Released the lock-screen bundle %{public}s", bundle);
    progress("lockscreenhost: released " + bundle);
}

vorn::Expected<void> LockScreenHost::disable(const std::string& bundle) {
    if (auto removed = DHLockScreenActivationFile::remove(bundle); !removed) return removed;
    release(bundle);
    if (auto error = vorn::SystemNotificationCenter::shared().post(kPluginsDidChange)) return vorn::makeUnexpected(*error);
    return {};
}
