#include "PUPInvitationSessionManager.h"

#include "PUPKIPTransaction.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKInviteToCourseRequest.h"
#include "OrvelleKit/OVKRequest.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDTaskSession.h"

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

}  // namespace

std::shared_ptr<PUPInvitationSessionManager> PUPInvitationSessionManager::make(
    std::shared_ptr<PUPConfigurationManager> configurationManager) {
    auto manager = std::make_shared<PUPInvitationSessionManager>(std::move(configurationManager));
    manager->start();
    return manager;
}

PUPInvitationSessionManager::PUPInvitationSessionManager(std::shared_ptr<PUPConfigurationManager> configurationManager)
    : configurationManager_(configurationManager), identityTable_(configurationManager) {}

void PUPInvitationSessionManager::start() {
    invitationServer_ = QNDTaskServer::make();
    invitationServer_->setDelegate(
        std::weak_ptr<QNDTaskServerDelegate>(std::shared_ptr<QNDTaskServerDelegate>(shared_from_this(), this)));
    // Only the invitation is decoded on these sessions: nothing else of a teacher
    // the student does not know yet reaches a decoder.
    invitationServer_->setRequestClasses(vorn::CodingClasses().add<OVKInviteToCourseRequest>());
    operationQueue_ = std::make_shared<QNDOperationQueue>("com.quorvin.pupild.invitations");
    failObserver_ = vorn::NotificationCenter::defaultCenter().addObserver(
        OVKCourseInvitationDidFailNotificationName, nullptr, [weak = weak_from_this()](const vorn::Notification& notification) {
            if (auto self = weak.lock()) self->invitationDidFail(notification);
        });
}

PUPInvitationSessionManager::~PUPInvitationSessionManager() {
    vorn::NotificationCenter::defaultCenter().removeObserver(failObserver_);
    for (auto& [uuid, timer] : invalidationTimers_) timer.cancel();
    if (invitationServer_) invitationServer_->invalidate();
}

// MARK: - Accepted invitations

void PUPInvitationSessionManager::recordAcceptedCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier) {
    auto accepted = acceptedInvitationIdentifiers.get();
    accepted.insert(identifier.stringValue());
    acceptedInvitationIdentifiers.set(std::move(accepted));
}

void PUPInvitationSessionManager::forgetAcceptedCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier) {
    auto accepted = acceptedInvitationIdentifiers.get();
    accepted.erase(identifier.stringValue());
    acceptedInvitationIdentifiers.set(std::move(accepted));
}

void PUPInvitationSessionManager::invitationDidFail(const vorn::Notification& notification) {
    auto course = notification.userInfo.string(OVKCourseInvitationIdentifierUserInfoKey);
    if (!course) return;
    if (auto identifier = RKMControlGroupIdentifier::initWithString(*course)) forgetAcceptedCourseInvitationWithIdentifier(*identifier);
}

void PUPInvitationSessionManager::setAdHocBaseUserIdentifier(std::optional<std::string> identifier) {
    adHocBaseUserIdentifier_ = std::move(identifier);
    invitationServer_->setUserInfo(adHocBaseUserIdentifier_ ? std::optional<vorn::Dictionary>(vorn::Dictionary{
                                                                  {OVKTaskServerBaseStudentIdentifierUserInfoKey, *adHocBaseUserIdentifier_}})
                                                            : std::nullopt);
}

void PUPInvitationSessionManager::setSessionBrowser(std::shared_ptr<OVKClassSessionBrowser> browser) {
    VORN_ASSERT_MAIN_THREAD();
    sessionBrowser_ = std::move(browser);
    if (sessionBrowser_)
        sessionBrowser_->setInvitationSessionDelegate(std::weak_ptr<OVKInvitationSessionBrowserDelegate>(
            std::shared_ptr<OVKInvitationSessionBrowserDelegate>(shared_from_this(), this)));
}

std::vector<std::shared_ptr<OVKCourseInvitation>> PUPInvitationSessionManager::courseInvitations() const {
    std::vector<std::shared_ptr<OVKCourseInvitation>> invitations;
    for (const auto& [course, operation] : invitationOperationsByCourseIdentifier_)
        if (operation->isExecuting()) invitations.push_back(std::make_shared<OVKCourseInvitation>(operation->invitation()));
    return invitations;
}

std::shared_ptr<PUPInviteToCourseOperation> PUPInvitationSessionManager::operationForCourse(
    const RKMControlGroupIdentifier& course) const {
    auto it = invitationOperationsByCourseIdentifier_.find(course);
    return it == invitationOperationsByCourseIdentifier_.end() ? nullptr : it->second;
}

vorn::Expected<void> PUPInvitationSessionManager::acceptCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier,
                                                                                     const std::string& pin,
                                                                                     const vorn::Dictionary& studentInformation) {
    VORN_ASSERT_MAIN_THREAD();
    auto operation = operationForCourse(identifier);
    if (!operation || operation->isCancelled() || operation->isFinished() || !operation->isExecuting())
        return vorn::makeUnexpected(
            OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, identifier.stringValue()}}));
    operation->acceptInvitationWithPin(pin, studentInformation);
    recordAcceptedCourseInvitationWithIdentifier(identifier);
    return {};
}

// MARK: - Finding sessions

std::shared_ptr<OVKIdentity> PUPInvitationSessionManager::needsClientIdentityForEndpoint(OVKClassSessionBrowser&,
                                                                                        const OVKRemoteEndpoint& endpoint) {
    return identityTable_.identityForEndpoint(endpoint, true);
}

void PUPInvitationSessionManager::didFindInvitationSessionWithEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint& endpoint,
                                                                       const std::shared_ptr<QNDTransport>& transport) {
    auto connected = connectedTransportsByEndpoint_.find(endpoint);
    if (connected != connectedTransportsByEndpoint_.end()) {
        auto current = connected->second.lock();
        generalLog().info("Invalidating new invitation session for endpoint %{public}@ because we are already connected to %{public}@",
                          endpoint.stringValue(), current ? current->description() : std::string("(null)"));
        transport->invalidate();
        return;
    }
    std::erase_if(endpointsByTransport_, [](const auto& entry) { return entry.second.transport.expired(); });
    endpointsByTransport_[transport.get()] = {transport, endpoint};
    invitationServer_->connectWithClientTransport(transport);
}

void PUPInvitationSessionManager::didRemoveInvitationSessionWithEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint& endpoint) {
    identityTable_.removeIdentityForEndpoint(endpoint);
    for (const auto& session : invitationServer_->clientSessions())
        if (endpointForTransport(session->transport().get()) == endpoint)
            session->invalidateWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeClassSessionRemoved));
}

std::optional<OVKRemoteEndpoint> PUPInvitationSessionManager::endpointForTransport(const QNDTransport* transport) const {
    auto it = endpointsByTransport_.find(transport);
    if (it == endpointsByTransport_.end() || it->second.transport.expired()) return std::nullopt;
    return it->second.endpoint;
}

// MARK: - Session life

bool PUPInvitationSessionManager::shouldConnectWithTransport(QNDTaskServer&, QNDTaskSession& session,
                                                             const std::shared_ptr<QNDTransport>& transport) {
    if (session.transport() == transport) {
        generalLog().info("INVITE SESSION CONNECTING %{public}@", session.description());
        if (sessionsHoldingTransaction_.insert(session.sessionUUID()).second) PUPKIPTransaction::sharedTransaction().beginTransaction();
    } else {
        generalLog().info("INVITE SESSION RECONNECTING %{public}@ with transport %{public}@", session.description(),
                          transport->description());
    }
    return true;
}

void PUPInvitationSessionManager::clientSessionDidConnect(QNDTaskServer&, QNDTaskSession& session) {
    generalLog().info("INVITE SESSION CONNECTED %{public}@", session.description());
    if (auto endpoint = endpointForTransport(session.transport().get()))
        connectedTransportsByEndpoint_[*endpoint] = session.transport();
    if (auto it = invalidationTimers_.find(session.sessionUUID()); it != invalidationTimers_.end()) {
        it->second.cancel();
        invalidationTimers_.erase(it);
    }
}

void PUPInvitationSessionManager::clientSessionDidDisconnect(QNDTaskServer&, QNDTaskSession& session) {
    generalLog().info("INVITE SESSION DISCONNECTED %{public}@", session.description());
    if (auto endpoint = endpointForTransport(session.transport().get())) connectedTransportsByEndpoint_.erase(*endpoint);
    auto& timer = invalidationTimers_[session.sessionUUID()];
    timer.cancel();
    timer = vorn::RunLoop::main().after(disconnectedSessionTimeout(),
                                           [weak = weak_from_this(), weakSession = session.weak_from_this()] {
                                               if (auto self = weak.lock()) self->invalidateSession(weakSession);
                                           });
}

double PUPInvitationSessionManager::disconnectedSessionTimeout() const { return timeoutSource_ ? timeoutSource_() : 10.0; }

void PUPInvitationSessionManager::invalidateSession(const std::weak_ptr<QNDTaskSession>& weakSession) {
    if (!vorn::RunLoop::isMainThread()) {
        vorn::DispatchQueue::main().async([weak = weak_from_this(), weakSession] {
            if (auto self = weak.lock()) self->invalidateSession(weakSession);
        });
        return;
    }
    auto session = weakSession.lock();
    if (!session) return;
    invalidationTimers_.erase(session->sessionUUID());
    session->invalidateWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated));
}

void PUPInvitationSessionManager::clientSessionDidInterrupt(QNDTaskServer&, QNDTaskSession& session, const vorn::Error& error) {
    auto endpoint = endpointForTransport(session.transport().get());
    if (error.is(QNDErrorDomain, QNDErrorCodeInterrupted)) {
        generalLog().info("INVITE SESSION INVALIDATING %{public}@ %{public}@", session.description(), error.description());
        if (endpoint && sessionBrowser_) sessionBrowser_->invitationSessionWithEndpointInvalidated(*endpoint);
        session.invalidateWithError(error);
        return;
    }
    generalLog().info("INVITE SESSION INTERRUPTION %{public}@ %{public}@", session.description(), error.description());
    if (endpoint) {
        generalLog().info("INVITE SESSION DISCONNECTING %{public}@", endpoint->stringValue());
        if (sessionBrowser_) sessionBrowser_->lostConnectionToInvitationSessionWithEndpoint(*endpoint);
    }
    session.disconnect();
}

void PUPInvitationSessionManager::clientSessionDidInvalidate(QNDTaskServer&, QNDTaskSession& session) {
    generalLog().info("INVITE SESSION INVALIDATED %{public}@", session.description());
    // An invalidated session frees its endpoint even without a disconnect report:
    // otherwise the endpoint would stay locked against every later session.
    if (auto endpoint = endpointForTransport(session.transport().get())) {
        auto connected = connectedTransportsByEndpoint_.find(*endpoint);
        if (connected != connectedTransportsByEndpoint_.end() &&
            (connected->second.expired() || connected->second.lock() == session.transport()))
            connectedTransportsByEndpoint_.erase(connected);
    }
    endpointsByTransport_.erase(session.transport().get());
    if (auto it = invalidationTimers_.find(session.sessionUUID()); it != invalidationTimers_.end()) {
        it->second.cancel();
        invalidationTimers_.erase(it);
    }
    if (sessionsHoldingTransaction_.erase(session.sessionUUID())) PUPKIPTransaction::sharedTransaction().endTransaction();
}

// MARK: - Requests

std::shared_ptr<QNDTaskOperation> PUPInvitationSessionManager::operationForRequest(QNDTaskServer&, QNDTaskSession& session,
                                                                                  const std::shared_ptr<vorn::Coding>& request,
                                                                                  std::optional<vorn::Error>& error) {
    if (!std::dynamic_pointer_cast<OVKInviteToCourseRequest>(request)) {
        generalLog().error("Refusing %{public}@ on invitation session %{public}@", request ? request->className() : "(null)",
                           session.description());
        return nullptr;
    }
    if (!PUPInviteToCourseOperation::validateRequest(request, error)) return nullptr;
    const auto& invitation = *std::static_pointer_cast<OVKInviteToCourseRequest>(request)->invitation();
    const auto& course = *invitation.courseIdentifier();
    if (configurationManager_->enrollmentRecordWithIdentifier(course) && hasConnectionToClass_ && hasConnectionToClass_(course)) {
        error = OVKErrorWithCodeAndUserInfo(OVKErrorCodeAlreadyEnrolledAndConnected);
        return nullptr;
    }
    auto endpoint = endpointForTransport(session.transport().get());
    const auto& info = session.clientUserInfo();
    auto platform = std::uint64_t(std::max<std::int64_t>(0, info.integer(OVKTaskClientInstructorPlatformUserInfoKey)));
    auto osVersion = info.string(OVKTaskClientInstructorOSVersionUserInfoKey).value_or("");
    auto appVersion = info.string(OVKTaskClientInstructorOrvelleAppVersionUserInfoKey).value_or("");
    auto identity = endpoint ? identityTable_.identityForEndpoint(*endpoint, false) : nullptr;
    if (!identity) {
        generalLog().error("No invitation identity found for endpoint %{public}@",
                           endpoint ? endpoint->stringValue() : std::string("(null)"));
        error = OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoIdentity);
        return nullptr;
    }
    auto context = std::make_shared<PUPTaskOperationContext>(configurationManager_, endpoint, platform, osVersion, appVersion, identity);
    return std::make_shared<PUPInviteToCourseOperation>(
        request, std::move(context),
        std::weak_ptr<PUPInviteToCourseOperationDelegate>(std::shared_ptr<PUPInviteToCourseOperationDelegate>(shared_from_this(), this)));
}

void PUPInvitationSessionManager::enqueueOperation(QNDTaskServer&, QNDTaskSession& session, const std::shared_ptr<QNDOperation>& operation) {
    auto invite = std::dynamic_pointer_cast<PUPInviteToCourseOperation>(operation);
    if (!invite) {
        operationQueue_->addOperation(operation);
        return;
    }
    const auto course = invite->courseIdentifier();
    if (auto older = operationForCourse(course)) older->cancel();  // the newer invitation replaces the older
    invitationOperationsByCourseIdentifier_[course] = invite;
    std::weak_ptr<PUPInvitationSessionManager> weak = weak_from_this();
    invite->addTarget(weak, [weak](QNDOperation& finished) {
        if (auto self = weak.lock()) self->invitationOperationDidFinish(static_cast<PUPInviteToCourseOperation&>(finished));
    }, QNDOperationEventFinished);
    invite->addTarget(weak, [](QNDOperation& failed) {
        if (auto e = failed.error()) generalLog().error("%{public}@: %{public}@", failed.name(), e->description());
    }, QNDOperationEventFailed);
    operationQueue_->addOperation(operation);
    generalLog().info("INVITE SESSION %{public}@ enqueued operation: %{public}@", session.description(), invite->name());
}

void PUPInvitationSessionManager::invitationOperationDidFinish(PUPInviteToCourseOperation& operation) {
    auto it = invitationOperationsByCourseIdentifier_.find(operation.courseIdentifier());
    if (it == invitationOperationsByCourseIdentifier_.end() || it->second.get() != &operation) return;
    auto course = it->first;
    invitationOperationsByCourseIdentifier_.erase(it);
    forgetAcceptedCourseInvitationWithIdentifier(course);
}

void PUPInvitationSessionManager::taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>& subOperation) {
    operationQueue_->addOperation(subOperation);
}

void PUPInvitationSessionManager::acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) {
    if (sessionBrowser_) sessionBrowser_->acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(endpoint);
}

void PUPInvitationSessionManager::releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) {
    if (sessionBrowser_) sessionBrowser_->releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(endpoint);
}
