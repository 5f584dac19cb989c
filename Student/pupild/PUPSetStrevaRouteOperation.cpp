#include "PUPSetStrevaRouteOperation.h"

#include "PUPAskAlertModelFactory.h"
#include "PUPAskOperation.h"
#include "PUPOperationSteps.h"
#include "PUPScreenObserveFeature.h"
#include "PUPTaskOperationRegistry.h"

#include "DeviceServices/DSAudioSystemController.h"
#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSMediaRemote.h"
#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKMediaRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPSetStrevaRouteOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
constexpr std::string_view kScreenSuffix = "-screen";
constexpr std::int64_t kRouteDiscoveryMode = 3;
}  // namespace

bool PUPSetStrevaRouteOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<RKMSetStrevaRouteRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

std::shared_ptr<PUPSetStrevaRouteOperation> PUPSetStrevaRouteOperation::self() {
    return std::static_pointer_cast<PUPSetStrevaRouteOperation>(shared_from_this());
}

vorn::Dictionary PUPSetStrevaRouteOperation::currentRoute() const { return vorn::DSMediaRemote::currentRoute(); }

bool PUPSetStrevaRouteOperation::isRequestedRouteEqualToRoute(const vorn::Dictionary& route, bool strict) const {
    auto uid = requestAs<RKMSetStrevaRouteRequest>()->routeUID();
    if (!uid) return route.string(vorn::kDSRouteTypeKey) == std::optional<std::string>(vorn::kDSDefaultPickableRouteType);
    auto routeUID = route.string(vorn::kDSRouteUIDKey);
    if (!routeUID) return false;
    if (*routeUID == *uid) return true;
    return !strict && uid->ends_with(kScreenSuffix) && *routeUID == uid->substr(0, uid->size() - kScreenSuffix.size());
}

bool PUPSetStrevaRouteOperation::isAlreadyStrevaingToRouteWithRequest() const {
    return isRequestedRouteEqualToRoute(currentRoute(), true);
}

void PUPSetStrevaRouteOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    VORN_ASSERT_MAIN_THREAD();
    if (!context()->enrollmentRecord()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoEnrollmentRecord));
    if (!std::static_pointer_cast<RKMSetStrevaRouteRequest>(request)->routeUID()) return performRequest();
    auto feature = std::make_shared<PUPScreenObserveFeature>(context()->enrollmentRecord(), context()->configurationManager());
    askUserPermissionForFeature(feature, PUPAskAlertModelFactory::sharedFactory().strevaTextWithInstructorName(instructorName()));
}

void PUPSetStrevaRouteOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!pupOperationMayContinue(*this)) return;
    if (auto error = ask.error()) return endOperationWithError(*error);
    performRequest();
}

void PUPSetStrevaRouteOperation::performRequest() {
    auto uid = requestAs<RKMSetStrevaRouteRequest>()->routeUID().value_or("this device");
    if (isAlreadyStrevaingToRouteWithRequest()) {
        log().info("%{public}@: Already Strevaing to route %{public}@", operationDescription(), uid);
        return endOperationWithResultObject();
    }
    log().info("%{public}@: Browsing for %{public}@", operationDescription(), uid);
    subscribeToNotifications();
    pickableRoutesDidChange();
}

void PUPSetStrevaRouteOperation::subscribeToNotifications() {
    if (mIsSubscribedForNotifications) return;
    mIsSubscribedForNotifications = true;
    auto& center = vorn::NotificationCenter::defaultCenter();
    auto weak = std::weak_ptr<PUPSetStrevaRouteOperation>(self());
    // Platform notices may come on any thread; each handler hops to the main thread.
    vorn::DSMediaRemote::shared().beginObservingRouteStatus();
    statusToken_ = center.addObserver(vorn::kDSRouteStatusDidChangeNotification, nullptr, [weak](const vorn::Notification& n) {
        vorn::DispatchQueue::main().async([weak, info = n.userInfo] {
            if (auto op = weak.lock()) op->routeStatusDidChange(info);
        });
    });
    vorn::DSAudioSystemController::shared().beginGeneratingNotifications();
    activeRouteToken_ = center.addObserver(vorn::kDSActiveAudioRouteDidChangeNotification, nullptr, [weak](const vorn::Notification&) {
        vorn::DispatchQueue::main().async([weak] {
            if (auto op = weak.lock()) op->strevaActiveAudioRouteDidChange();
        });
    });
    subscribeToPickableRouteNotifications();
}

void PUPSetStrevaRouteOperation::subscribeToPickableRouteNotifications() {
    VORN_ASSERT(!mIsListeningForPickableRouteChanges, "Already subscribed to pickable route notifications");
    log().info("%{public}@: Starting to browse for routes", operationDescription());
    mIsListeningForPickableRouteChanges = true;
    auto& remote = vorn::DSMediaRemote::shared();
    remote.setRouteDiscoveryMode(kRouteDiscoveryMode);
    remote.setWantsRouteChangeNotifications(true);
    auto weak = std::weak_ptr<PUPSetStrevaRouteOperation>(self());
    pickableToken_ = vorn::NotificationCenter::defaultCenter().addObserver(
        vorn::kDSPickableRoutesDidChangeNotification, nullptr, [weak](const vorn::Notification&) {
            vorn::DispatchQueue::main().async([weak] {
                if (auto op = weak.lock()) op->pickableRoutesDidChange();
            });
        });
}

void PUPSetStrevaRouteOperation::unsubscribeFromPickableRouteNotifications() {
    if (!mIsListeningForPickableRouteChanges) return;
    log().info("%{public}@: Stopping browsing for routes", operationDescription());
    mIsListeningForPickableRouteChanges = false;
    // The discovery mode stays: the device's own browse may still use it.
    vorn::DSMediaRemote::shared().setWantsRouteChangeNotifications(false);
    vorn::NotificationCenter::defaultCenter().removeObserver(pickableToken_);
}

void PUPSetStrevaRouteOperation::unsubscribeFromNotifications() {
    unsubscribeFromPickableRouteNotifications();
    if (!mIsSubscribedForNotifications) return;
    mIsSubscribedForNotifications = false;
    auto& center = vorn::NotificationCenter::defaultCenter();
    center.removeObserver(statusToken_);
    center.removeObserver(activeRouteToken_);
    vorn::DSMediaRemote::shared().endObservingRouteStatus();
    vorn::DSAudioSystemController::shared().endGeneratingNotifications();
}

void PUPSetStrevaRouteOperation::pickableRoutesDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return finishWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    scanPickableRoutesForDesiredRoute();
}

void PUPSetStrevaRouteOperation::scanPickableRoutesForDesiredRoute() {
    VORN_ASSERT_MAIN_THREAD();
    if (mDidPickRoute) return;
    auto weak = std::weak_ptr<PUPSetStrevaRouteOperation>(self());
    vorn::DSMediaRemote::shared().pickableRoutes([weak](vorn::Array routes) {
        auto op = weak.lock();
        if (!op || !op->isExecuting() || op->isEnded() || op->mDidPickRoute) return;
        for (const auto& item : routes) {
            const auto* route = item.asDictionary();
            if (!route || !op->isRequestedRouteEqualToRoute(*route, true)) continue;
            log().info("%{public}@: Found route %{public}@ attempting to Streva", op->operationDescription(),
                       route->string(vorn::kDSRouteUIDKey).value_or(""));
            auto request = op->requestAs<RKMSetStrevaRouteRequest>();
            vorn::DSMediaRemote::shared().pickRoute(*route, request->password(), request->suppressPasscodePrompt() ? 1 : 0);
            op->mDidPickRoute = true;
            op->unsubscribeFromPickableRouteNotifications();
            return;
        }
    });
}

void PUPSetStrevaRouteOperation::strevaActiveAudioRouteDidChange() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded() || !isRequestedRouteEqualToRoute(currentRoute(), true)) return;
    log().info("%{public}@: Active route did change to %{public}@", operationDescription(),
               currentRoute().string(vorn::kDSRouteUIDKey).value_or(""));
    finishWithError(std::nullopt);
}

void PUPSetStrevaRouteOperation::routeStatusDidChange(const vorn::Dictionary& info) {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    const auto* route = info.dictionary(vorn::kDSRouteStatusRouteDescriptionKey);
    const vorn::Value* status = info.find(vorn::kDSRouteStatusValueKey);
    if (!route || !status || !status->asInteger() || !isRequestedRouteEqualToRoute(*route, false)) return;
    const bool hasPassword = requestAs<RKMSetStrevaRouteRequest>()->password().has_value();
    switch (*status->asInteger()) {
    case -1:
        log().info("%{public}@: Streva route status is unknown", operationDescription());
        return;
    case 0:
        log().info("%{public}@: Streva route status is OK", operationDescription());
        return;
    case 1:
    case 2:
        return finishWithError(RKMErrorWithCodeAndUserInfo(hasPassword ? 105 : 104));
    case 3:
        log().error("%{public}@: Streva Route status is busy", operationDescription());
        return finishWithError(RKMErrorWithCodeAndUserInfo(112));
    case 4:
        log().error("%{public}@: Streva route status is out of range", operationDescription());
        return finishWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeRouteOutOfRange));
    case 5:
        log().error("%{public}@: Streva route status is unknown error", operationDescription());
        return finishWithError(RKMErrorWithCodeAndUserInfo(0));
    default:
        log().error("%{public}@: Invalid Streva route status %{public}d", operationDescription(), *status->asInteger());
        return;
    }
}

void PUPSetStrevaRouteOperation::finishWithError(std::optional<vorn::Error> error) {
    unsubscribeFromNotifications();
    if (error) return endOperationWithError(*error);
    endOperationWithResultObject();
}

void PUPSetStrevaRouteOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    unsubscribeFromNotifications();
}

void PUPSetStrevaRouteOperation::cancel() {
    PUPTaskOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto op = std::static_pointer_cast<PUPSetStrevaRouteOperation>(weak.lock());
        if (!op || op->isAsking() || !op->isExecuting() || op->isEnded()) return;
        op->finishWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
