#include "DeviceServices/DSMediaRemote.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/Immortal.h"
#include "Foundation/NotificationCenter.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"

namespace vorn {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.deviceservices", "MediaRemote");
    return logger;
}
constexpr std::string_view kScreenSuffix = "-screen";
constexpr const char* kSequenceKey = "Sequence";
constexpr const char* kStatusKey = "Status";

// The receiver as the sink sees it: what teachers may be told of it.
Dictionary publicRoute(const Dictionary& route, const std::string& uid) {
    Dictionary out;
    out.set(kDSRouteUIDKey, uid);
    for (const char* key : {kDSRouteNameKey, kDSRouteSupportsWirelessDisplayKey, kDSRouteRequiresPasswordKey, kDSRoutePasswordTypeKey})
        if (const Value* v = route.find(key)) out.set(key, *v);
    out.set(kDSRouteTypeKey, "Streva");
    return out;
}
}  // namespace

DSMediaRemote& DSMediaRemote::shared() {
    static Immortal<DSMediaRemote> remote;  // lives for the process
    return remote.value;
}

bool DSMediaRemote::sendCommand(std::int64_t command, const Dictionary&) {
    auto state = DSDeviceState::read();
    const Dictionary* playing = state.dictionary(kDSNowPlayingKey);
    if (!playing || (command != kPlayCommand && command != kPauseCommand)) {
        log().info("Command %{public}d refused: %{public}s", command, playing ? "unknown command" : "nothing is playing");
        return false;
    }
    Dictionary next = *playing;
    next.set(kDSNowPlayingPlaybackStateKey, command == kPauseCommand ? "paused" : "playing");
    if (auto updated = DSDeviceState::update({{kDSNowPlayingKey, next}}); !updated) {
        log().error("Command %{public}d failed: %{public}@", command, updated.error().description());
        return false;
    }
    return true;
}

void DSMediaRemote::setWantsRouteChangeNotifications(bool wants) {
    auto& center = SystemNotificationCenter::shared();
    if (!wants) {
        if (routesToken_ != -1) (void)center.cancel(routesToken_);
        routesToken_ = -1;
        return;
    }
    if (routesToken_ != -1) return;
    auto token = center.registerObserver(kDSRoutesNotificationName, nullptr, [](const SystemNotification&) {
        NotificationCenter::defaultCenter().post(kDSPickableRoutesDidChangeNotification, &DSMediaRemote::shared());
    });
    if (token) routesToken_ = *token;
    else log().error("Unable to watch the routes: %{public}@", token.error().description());
}

void DSMediaRemote::beginObservingRouteStatus() {
    if (statusClients_++ > 0) return;
    auto token = SystemNotificationCenter::shared().registerObserver(
        kDSRouteStatusNotificationName, nullptr, [](const SystemNotification&) { shared().routeStatusDidChange(); });
    if (token) statusToken_ = *token;
    else log().error("Unable to watch route statuses: %{public}@", token.error().description());
}

void DSMediaRemote::endObservingRouteStatus() {
    if (statusClients_ == 0 || --statusClients_ > 0) return;
    if (statusToken_ != -1) (void)SystemNotificationCenter::shared().cancel(statusToken_);
    statusToken_ = -1;
}

void DSMediaRemote::routeStatusDidChange() {
    if (statusClients_ == 0) return;
    auto state = DSDeviceState::read();
    const Dictionary* status = state.dictionary(kDSRouteStatusKey);
    if (!status || !status->string(kDSRouteUIDKey) || !status->find(kStatusKey) || !status->find(kStatusKey)->asInteger()) return;
    const auto uid = *status->string(kDSRouteUIDKey);
    Dictionary route{{kDSRouteUIDKey, uid}};
    for (const auto& candidate : pickableRoutesFromState(3))
        if (const auto* d = candidate.asDictionary(); d && d->string(kDSRouteUIDKey) == uid) route = *d;
    NotificationCenter::defaultCenter().post(kDSRouteStatusDidChangeNotification, this,
                                             {{kDSRouteStatusRouteDescriptionKey, route},
                                              {kDSRouteStatusValueKey, *status->find(kStatusKey)->asInteger()}});
}

Dictionary DSMediaRemote::localDeviceRoute() {
    auto state = DSDeviceState::read();
    return {{kDSRouteUIDKey, kDSLocalDeviceRouteUID},
            {kDSRouteNameKey, state.string(kDSModelKey).value_or("Vessa")},
            {kDSRouteTypeKey, kDSDefaultPickableRouteType}};
}

Dictionary DSMediaRemote::currentRoute() {
    auto state = DSDeviceState::read();
    if (const auto* picked = state.dictionary(kDSPickedRouteKey)) return *picked;
    return localDeviceRoute();
}

Array DSMediaRemote::pickableRoutesFromState(std::int64_t discoveryMode) {
    Array routes;
    if (discoveryMode <= 0) return routes;
    routes.emplace_back(localDeviceRoute());
    auto state = DSDeviceState::read();
    if (const auto* items = state.array(kDSRoutesKey))
        for (const auto& item : *items) {
            const auto* d = item.asDictionary();
            if (!d || !d->string(kDSRouteUIDKey)) continue;
            routes.emplace_back(publicRoute(*d, *d->string(kDSRouteUIDKey)));
            if (d->boolValue(kDSRouteSupportsWirelessDisplayKey))
                routes.emplace_back(publicRoute(*d, *d->string(kDSRouteUIDKey) + std::string(kScreenSuffix)));
        }
    return routes;
}

void DSMediaRemote::pickableRoutes(std::function<void(Array)> completion) const {
    DispatchQueue::main().async([routes = pickableRoutesFromState(discoveryMode_), completion = std::move(completion)]() mutable {
        completion(std::move(routes));
    });
}

bool DSMediaRemote::postRouteStatus(const std::string& routeUID, std::int64_t status) {
    auto state = DSDeviceState::read();
    std::int64_t sequence = 0;
    if (const auto* last = state.dictionary(kDSRouteStatusKey)) sequence = last->integer(kSequenceKey) + 1;
    auto updated = DSDeviceState::update(
        {{kDSRouteStatusKey, Dictionary{{kDSRouteUIDKey, routeUID}, {kStatusKey, status}, {kSequenceKey, sequence}}}});
    if (!updated) log().error("Unable to report a route status: %{public}@", updated.error().description());
    return bool(updated);
}

void DSMediaRemote::pickRoute(const Dictionary& route, std::optional<std::string> password, std::int64_t options) {
    auto uid = route.string(kDSRouteUIDKey).value_or("");
    log().info("Picking route %{public}@ (options %{public}d, %{public}s password)", uid, options, password ? "with" : "no");
    if (route.string(kDSRouteTypeKey) == std::optional<std::string>(kDSDefaultPickableRouteType) || uid == kDSLocalDeviceRouteUID) {
        if (auto updated = DSDeviceState::update({{kDSPickedRouteKey, Value()}}); !updated)
            log().error("Unable to pick the device: %{public}@", updated.error().description());
        return;
    }
    auto state = DSDeviceState::read();
    const Dictionary* receiver = nullptr;
    bool mirroring = false;
    if (const auto* items = state.array(kDSRoutesKey))
        for (const auto& item : *items) {
            const auto* d = item.asDictionary();
            if (!d || !d->string(kDSRouteUIDKey)) continue;
            const std::string own = *d->string(kDSRouteUIDKey);
            if (own == uid) receiver = d;
            else if (d->boolValue(kDSRouteSupportsWirelessDisplayKey) && uid == own + std::string(kScreenSuffix)) {
                receiver = d;
                mirroring = true;
            }
        }
    if (!receiver) {
        (void)postRouteStatus(uid, 4);
        return;
    }
    if (receiver->boolValue(kDSRouteBusyKey)) {
        (void)postRouteStatus(uid, 3);
        return;
    }
    if (receiver->boolValue(kDSRouteRequiresPasswordKey)) {
        const auto expected = receiver->string(kDSRoutePasswordKey);
        if (!password) {
            (void)postRouteStatus(uid, 1);
            return;
        }
        if (!expected || *expected != *password) {
            (void)postRouteStatus(uid, 2);
            return;
        }
    }
    (void)postRouteStatus(uid, 0);
    auto picked = publicRoute(*receiver, uid);
    if (mirroring) picked.set("Mirroring", true);
    if (auto updated = DSDeviceState::update({{kDSPickedRouteKey, picked}}); !updated)
        log().error("Unable to pick %{public}@: %{public}@", uid, updated.error().description());
}

}  // namespace vorn
