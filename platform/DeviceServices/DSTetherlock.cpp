#include "DeviceServices/DSTetherlock.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "DeviceServices/DSOpenApplicationService.h"
#include "Foundation/Immortal.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"
#include "ManagedConfiguration/MCProfileConnection.h"

namespace vorn {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.deviceservices", "Tetherlock");
    return logger;
}
std::optional<std::string> frontmostApplication(const Dictionary& state) {
    if (const auto* layout = state.array(kDSSceneLayoutKey))
        for (const auto& item : *layout)
            if (const auto* element = item.asDictionary(); element && element->integer(kDSLayoutElementRoleKey) == 1)
                return element->string(kDSLayoutElementBundleIdentifierKey);
    return std::nullopt;
}
}  // namespace

DSTetherlock& DSTetherlock::shared() {
    static Immortal<DSTetherlock> tetherlock;
    return tetherlock.value;
}

std::set<std::string> DSTetherlock::allowedApplications() {
    std::set<std::string> apps;
    for (const auto& [uuid, value] : MCProfileConnection::clientRestrictions()) {
        const Dictionary* entry = value.asDictionary();
        const Dictionary* restrictions = entry ? entry->dictionary("Restrictions") : nullptr;
        const Dictionary* intersection = restrictions ? restrictions->dictionary(KWIntersectionKey) : nullptr;
        const Dictionary* feature = intersection ? intersection->dictionary(KWFeatureAppLockBundleIDs) : nullptr;
        if (const Array* list = feature ? feature->array(KWIntersectionValuesKey) : nullptr)
            for (const auto& app : *list)
                if (const auto* name = app.asString()) apps.insert(*name);
    }
    return apps;
}

std::optional<double> DSTetherlock::exitDelay() {
    auto state = DSDeviceState::read();
    const Value* value = state.find(kDSTetherlockExitDelayKey);
    if (!value) return kDSDefaultTetherlockExitDelay;
    if (const auto* text = value->asString(); text && *text == "never") return std::nullopt;
    if (const auto* n = value->asInteger(); n && *n >= 0) return double(*n);
    if (const auto* r = value->asReal(); r && *r >= 0 && *r <= 3600) return *r;
    return kDSDefaultTetherlockExitDelay;
}

void DSTetherlock::follow() {
    // Once per root and main run loop (tests make several of each in one process).
    const std::string root = VornRoot::runFolder();
    RunLoop* loop = &RunLoop::main();
    if (following_ && root == followedRoot_ && loop == followedLoop_) return;
    unfollow();
    auto& center = SystemNotificationCenter::shared();
    following_ = true;
    followedRoot_ = root;
    followedLoop_ = loop;
    sawRestriction_ = false;
    for (const char* name : {KWProfileListChangedNotification, kDSSceneLayoutNotificationName, kDSLockStateNotificationName,
                             kDSTetherlockStatusNotificationName}) {
        auto token = center.registerObserver(name, nullptr, [](const SystemNotification&) {
            RunLoop::main().post([] { DSTetherlock::shared().evaluate(); });
        });
        if (token) tokens_.push_back(*token);
        else log().error("Could not observe %{public}s: %{public}@", name, token.error().description());
    }
    evaluate();
}

void DSTetherlock::unfollow() {
    auto& center = SystemNotificationCenter::shared();
    for (auto token : tokens_) (void)center.cancel(token);
    tokens_.clear();
    exit_.cancel();
    following_ = false;
}

void DSTetherlock::evaluate() {
    if (!following_) return;
    const auto state = DSDeviceState::read();
    const bool active = state.boolValue(kDSTetherlockActiveKey);
    const auto allowed = allowedApplications();
    const auto front = frontmostApplication(state);
    if (!allowed.empty()) {
        sawRestriction_ = true;
        exit_.cancel();
        if (front && allowed.count(*front)) return setActive(true);
        // Single-app mode brings its one app up (not over the lock screen).
        if (allowed.size() == 1 && !active && !state.boolValue(kDSHomeScreenLockedKey))
            DSOpenApplicationService::shared()->openApplication(*allowed.begin(), {}, nullptr);
        return;
    }
    // A single-app mode that came and went leaves nothing to follow until the next query.
    if (!active && !exit_.isValid()) {
        if (sawRestriction_) unfollow();
        return;
    }
    if (exit_.isValid()) return;
    auto delay = exitDelay();
    if (!delay) return log().info("Tetherlock stays on (exit delay \"never\")");
    exit_ = RunLoop::main().after(*delay, [] {
        auto& self = DSTetherlock::shared();
        if (!allowedApplications().empty()) return;
        self.setActive(false);
        self.unfollow();
    });
}

void DSTetherlock::setActive(bool active) {
    if (DSDeviceState::read().boolValue(kDSTetherlockActiveKey) == active) return;
    log().info("Tetherlock %{public}@", active ? "on" : "off");
    if (auto updated = DSDeviceState::update({{kDSTetherlockActiveKey, active}}); !updated)
        log().error("Could not write Tetherlock's state: %{public}@", updated.error().description());
}

}  // namespace vorn
