#include "OrvelleKit/OVKOrvelleLockScreenMonitor_Vorn.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/Immortal.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"

#include <unistd.h>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "LockScreen");
    return logger;
}

}  // namespace

OVKOrvelleLockScreenMonitor_Vorn& OVKOrvelleLockScreenMonitor_Vorn::sharedMonitor() {
    // Lives for the process; a shared_ptr so callbacks can hold it weakly.
    static vorn::Immortal<std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn>> monitor(
        make(OVKLockScreenHost::platformHost(), vorn::SystemNotificationCenter::shared()));
    return *monitor.value;
}

std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn> OVKOrvelleLockScreenMonitor_Vorn::make(
    std::shared_ptr<OVKLockScreenHost> host, vorn::SystemNotificationCenter& center) {
    return std::make_shared<OVKOrvelleLockScreenMonitor_Vorn>(std::move(host), center);
}

OVKOrvelleLockScreenMonitor_Vorn::OVKOrvelleLockScreenMonitor_Vorn(std::shared_ptr<OVKLockScreenHost> host,
                                                                   vorn::SystemNotificationCenter& center)
    : host_(std::move(host)), center_(center) {}

OVKOrvelleLockScreenMonitor_Vorn::~OVKOrvelleLockScreenMonitor_Vorn() {
    for (auto token : tokens_) center_.cancel(token);
}

void OVKOrvelleLockScreenMonitor_Vorn::startObserving() {
    if (!tokens_.empty()) return;
    for (const char* name : {OVKLockScreenPluginDidAppearNotification, OVKLockScreenPluginWantsDismissalNotification}) {
        auto token = center_.registerObserver(name, nullptr, [weak = weak_from_this()](const vorn::SystemNotification& n) {
            if (auto self = weak.lock()) self->notice(n);
        });
        if (!token) {
            log().error("Could not observe %{public}s: %{public}@", name, token.error().description());
            continue;
        }
        tokens_.push_back(*token);
    }
    // The lock taken away without a dismissal notice: the plug-in disabled
    // itself (it could not watch this process) or someone else removed it.
    auto changed = center_.registerObserver(OVKLockScreenPluginsDidChangeNotification, nullptr,
                                            [weak = weak_from_this()](const vorn::SystemNotification&) {
                                                if (auto self = weak.lock()) self->pluginsDidChange();
                                            });
    if (changed) tokens_.push_back(*changed);
    else log().error("Could not observe %{public}s: %{public}@", OVKLockScreenPluginsDidChangeNotification, changed.error().description());
}

void OVKOrvelleLockScreenMonitor_Vorn::pluginsDidChange() {
    {
        std::lock_guard lock(mutex_);
        if (!enabled_ || host_->isPluginEnabled(OVKLockScreenPluginBundle)) return;
        enabled_ = false;
    }
    log().notice("The lock screen went away");
    setVisible(false);
}

vorn::Expected<void> OVKOrvelleLockScreenMonitor_Vorn::displayOrvelleLockScreenWithLabel(const std::string& label,
                                                                                        const std::string& passcode) {
    std::lock_guard lock(mutex_);
    if (vorn::RunLoop::isMainThread()) {
        startObserving();
    } else {
        vorn::RunLoop::main().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->startObserving();
        });
    }
    vorn::Dictionary context = {{"lockedByLabel", label}, {"passcode", passcode}, {"pupildPID", std::int64_t(::getpid())}};
    auto enabled = host_->enablePlugin(OVKLockScreenPluginBundle, context);
    if (!enabled) {
        log().error("Could not enable the lock screen: %{public}@", enabled.error().description());
        return enabled;
    }
    enabled_ = true;
    log().notice("Enabled the lock screen for %@", label);  // the passcode is never logged
    return {};
}

vorn::Expected<void> OVKOrvelleLockScreenMonitor_Vorn::dismissOrvelleLockScreen() {
    vorn::Expected<void> result;
    {
        std::lock_guard lock(mutex_);
        result = host_->disablePlugin(OVKLockScreenPluginBundle);
        if (result) enabled_ = false;
        else log().error("Could not disable the lock screen: %{public}@", result.error().description());
    }
    setVisible(false);
    return result;
}

bool OVKOrvelleLockScreenMonitor_Vorn::isEnabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void OVKOrvelleLockScreenMonitor_Vorn::notice(const vorn::SystemNotification& notification) {
    auto host = host_->hostProcessIdentifier();
    if (!host || notification.senderProcessIdentifier != *host) {
        log().error("Ignoring %{public}@ from process %d, which is not the lock-screen host", notification.name,
                    int(notification.senderProcessIdentifier));
        return;
    }
    if (!isEnabled()) return;  // a late notice after dismissal
    if (notification.name == OVKLockScreenPluginDidAppearNotification) {
        setVisible(true);
    } else if (notification.name == OVKLockScreenPluginWantsDismissalNotification) {
        log().notice("The lock screen asked to be dismissed");
        (void)dismissOrvelleLockScreen();
    }
}

void OVKOrvelleLockScreenMonitor_Vorn::setVisible(bool visible) {
    if (vorn::RunLoop::isMainThread()) {
        orvelleLockScreenVisible.set(visible);
        return;
    }
    vorn::DispatchQueue::main().async([weak = weak_from_this(), visible] {
        if (auto self = weak.lock()) self->orvelleLockScreenVisible.set(visible);
    });
}
