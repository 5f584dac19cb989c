// The daemon's session notifications: device-property pushes to subscribed
// sessions (routed by course), the screen-observation timers and the
// in-process active-courses post.
#include "PUPDaemon.h"

#include "PUPActivityUI.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPDevicePropertyNotificationSubscriptionOperation.h"
#include "PUPDevicePropertyObservationToken.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "Quendle/QNDKIPTransport.h"
#include "Quendle/QNDQueueFunctions.h"

namespace {

const vorn::Logger& notificationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

constexpr double kScreenObserverInterval = 5.0;
constexpr const char* kScreenObserverSessionIdentifierKey = "ScreenObserverSessionIdentifier";
constexpr const char* kScreenObserversInstructorIdentifiersKey = "ScreenObserversInstructorIdentifiers";

constexpr std::string_view kDevicePropertyRequestClassNames[] = {
    "RKMFetchDevicePropertiesRequest",
    "OVKFetchSupportedDevicePropertiesRequest",
    "RKMDevicePropertyNotificationSubscriptionRequest",
};

}  // namespace

void PUPDaemon::startSessionNotifications() {
    propertyObservationGatekeeper_ = std::make_shared<PUPDevicePropertyObservationGatekeeper>();
    propertyObserver_ = PUPDevicePropertyObserver::make(PUPDevice::currentDevice());
    propertyObserver_->setDelegate(std::weak_ptr<PUPDevicePropertyObserverDelegate>(
        std::shared_ptr<PUPDevicePropertyObserverDelegate>(shared_from_this(), this)));
}

bool PUPDaemon::isRefusedDevicePropertyRequest(const QNDTaskSession& session, const vorn::Coding& request) {
    auto name = request.className();
    bool isPropertyRequest = std::find(std::begin(kDevicePropertyRequestClassNames), std::end(kDevicePropertyRequestClassNames),
                                       name) != std::end(kDevicePropertyRequestClassNames);
    if (!isPropertyRequest || !isSessionLocal(session)) return false;
    return !PUPDevicePropertyObservationToken::transportHasAccess(session.transport().get());
}

void PUPDaemon::sessionNotificationsSessionDidConnect(QNDTaskSession& session) {
    if (propertyObservationGatekeeper_) propertyObservationGatekeeper_->beginObservationForSession(session);
    activeCoursesDidChange();
}

void PUPDaemon::sessionNotificationsSessionDidInvalidate(QNDTaskSession& session) {
    if (propertyObservationGatekeeper_) propertyObservationGatekeeper_->endObservationForSession(session);
    activeCoursesDidChange();
}

// MARK: - Subscriptions and push

std::shared_ptr<PUPDevicePropertySubscriptionContext> PUPDaemon::subscriptionContextForSession(const vorn::UUID& sessionUUID) const {
    auto it = subscriptionContexts_.find(sessionUUID);
    return it == subscriptionContexts_.end() ? nullptr : it->second;
}

void PUPDaemon::subscriptionOperationWasEnqueued(QNDTaskSession& session, const std::shared_ptr<QNDOperation>& operation) {
    auto subscription = std::dynamic_pointer_cast<PUPDevicePropertyNotificationSubscriptionOperation>(operation);
    if (!subscription) return;
    auto& context = subscriptionContexts_[session.sessionUUID()];
    if (!context) context = std::make_shared<PUPDevicePropertySubscriptionContext>(session.weak_from_this());
    context->subscribePropertyKeys(subscription->propertyKeys());
    std::weak_ptr<PUPDaemon> weak = weak_from_this();
    std::weak_ptr<PUPDevicePropertySubscriptionContext> weakContext = context;
    operation->addTarget(weak_from_this(), [weak, weakContext](QNDOperation& finished) {
        auto self = weak.lock();
        auto ctx = weakContext.lock();
        if (self && ctx) self->subscriptionOperationDidFinish(finished, ctx);
    }, QNDOperationEventFinished);
}

void PUPDaemon::subscriptionOperationDidFinish(QNDOperation& operation,
                                               const std::shared_ptr<PUPDevicePropertySubscriptionContext>& context) {
    auto* subscription = dynamic_cast<PUPDevicePropertyNotificationSubscriptionOperation*>(&operation);
    if (subscription) context->unsubscribePropertyKeys(subscription->propertyKeys());
    if (!context->propertyKeys().empty()) return;
    std::erase_if(subscriptionContexts_, [&](const auto& entry) { return entry.second == context; });
}

void PUPDaemon::devicePropertyObserver(PUPDevicePropertyObserver&, const std::string& key, const vorn::Value& value,
                                       const std::optional<std::string>& course) {
    // A secret is never pushed, not even that it changed.
    if (PUPDevice::isUnreportedPropertyKey(key)) return;
    qnd_performBlockOnMainRunLoop([weak = weak_from_this(), key, value, course] {
        auto self = weak.lock();
        if (!self) return;
        self->postDevicePropertyChangedNotification(vorn::Dictionary{{key, value}}, course);
    });
}

void PUPDaemon::postDevicePropertyChangedNotification(const vorn::Dictionary& userInfo, const std::optional<std::string>& course) {
    VORN_ASSERT_MAIN_THREAD();
    if (userInfo.empty()) return;
    const auto& key = userInfo.begin()->first;
    auto contexts = subscriptionContexts_;  // a post may end sessions
    for (const auto& [uuid, context] : contexts) {
        auto session = context->session();
        if (!session) continue;
        if (course) {
            auto identifier = identifierForSession(*session);
            if (!identifier || identifier->groupIdentifier().stringValue() != *course) continue;
        }
        if (context->containsPropertyKey(key)) session->postNotification(RKMDevicePropertiesDidChangeNotificationName, userInfo);
    }
}

// MARK: - Screen observers

void PUPDaemon::fetchScreenshotOperationDidFinish(const std::optional<RKMControlSessionIdentifier>& sessionIdentifier,
                                                  const std::optional<std::string>& instructorIdentifier,
                                                  const std::optional<vorn::Error>& error) {
    VORN_ASSERT_MAIN_THREAD();
    if (!sessionIdentifier) return;
    auto it = screenObservationTimers_.find(*sessionIdentifier);
    if (error) {
        // A failed screenshot ends the session's observation at once.
        if (it != screenObservationTimers_.end()) {
            it->second.timer.cancel();
            screenObserveIndicatorDismissTimerDidFire(*sessionIdentifier);
        }
        return;
    }
    PUPActivityUI::showScreenObserveIndicator();
    notificationLog().debug("Instructor %{public}@ has received screenshot", sessionIdentifier->stringValue());
    bool wasObserving = it != screenObservationTimers_.end();
    if (wasObserving) it->second.timer.cancel();
    ScreenObservation observation;
    observation.userInfo = {{kScreenObserverSessionIdentifierKey, sessionIdentifier->stringValue()},
                            {kScreenObserversInstructorIdentifiersKey, instructorIdentifier.value_or("")}};
    observation.timer = vorn::RunLoop::main().after(kScreenObserverInterval, [weak = weak_from_this(), id = *sessionIdentifier] {
        if (auto self = weak.lock()) self->screenObserveIndicatorDismissTimerDidFire(id);
    });
    screenObservationTimers_[*sessionIdentifier] = std::move(observation);
    if (!wasObserving) screenObserversDidChange();
}

void PUPDaemon::screenObserveIndicatorDismissTimerDidFire(const RKMControlSessionIdentifier& sessionIdentifier) {
    if (!screenObservationTimers_.erase(sessionIdentifier)) return;
    screenObserversDidChange();
    if (screenObservationTimers_.empty()) PUPActivityUI::hideScreenObserveIndicator();
}

void PUPDaemon::screenObserversDidChange() {
    taskServer_->postNotification(OVKScreenObservingInstructorsDidChangeNotificationName,
                                  observingInstructorIdentifiersByCourseCourseIdentifiers());
}

vorn::Dictionary PUPDaemon::observingInstructorIdentifiersByCourseCourseIdentifiers() const {
    std::map<std::string, vorn::Array> byCourse;
    for (const auto& [identifier, observation] : screenObservationTimers_)
        byCourse[identifier.groupIdentifier().stringValue()].emplace_back(
            observation.userInfo.string(kScreenObserversInstructorIdentifiersKey).value_or(""));
    vorn::Dictionary result;
    for (auto& [course, instructors] : byCourse) result.set(course, std::move(instructors));
    return result;
}

// MARK: - Active instructors

void PUPDaemon::fetchActiveInstructorsWithCompletion(std::function<void(std::vector<OVKInstructor>)> completion) {
    VORN_ASSERT_MAIN_THREAD();
    std::vector<OVKInstructor> instructors;
    for (const auto& session : exposableClientSessions()) {
        if (!isSessionRemote(*session)) continue;
        auto identifier = identifierForSession(*session);
        auto record = configurationManager_->enrollmentRecordWithIdentifier(identifier->groupIdentifier());
        OVKInstructor instructor;
        instructor.setSessionIdentifier(*identifier);
        instructor.setCourseName(record->groupName());
        if (auto user = instructorIdentifierForSession(*session)) {
            instructor.setUserIdentifier(*user);
            auto known = record->instructorsByIdentifier().find(*user);
            instructor.setDisplayName(known != record->instructorsByIdentifier().end() ? known->second.displayName() : *user);
        }
        instructors.push_back(std::move(instructor));
    }
    completion(std::move(instructors));
}

// MARK: - Active courses

void PUPDaemon::activeCoursesDidChange() {
    qnd_performBlockOnMainRunLoop([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        // Computed when the post runs, not when the change was signalled.
        vorn::Array courses;
        for (const auto& course : self->activeCourseIdentifiers()) courses.emplace_back(course.stringValue());
        vorn::Array instructors;  // the daemon's list of active instructors joins here once it keeps one
        vorn::NotificationCenter::defaultCenter().post(OVKActiveStudentCoursesDidChangeNotificationName, nullptr,
                                                       {{OVKActiveStudentCourseIdentifierStringsUserInfoKey, std::move(courses)},
                                                        {OVKActiveInstructorIdentifiersUserInfoKey, std::move(instructors)}});
    });
}
