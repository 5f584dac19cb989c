// The second task server of the daemon, for invitation sessions: teachers whose
// course the student has not joined, and who are therefore not trusted. It
// connects the invitation sessions the class-session browser finds, presents an
// invitation identity to each teacher endpoint, serves only
// OVKInviteToCourseRequest (PUPInviteToCourseOperation; anything else is refused),
// keeps at most one invite operation per course, and remembers in memory which
// invitations the student accepted. Its sessions never reach the main server.
//
//   auto manager = PUPInvitationSessionManager::make(configurationManager);
//   manager->setSessionBrowser(browser);               // main thread; the manager becomes its invitation delegate
//   manager->acceptedInvitationIdentifiers.addObserver(&context, vorn::ObservingOptions::None, ...);
//   manager->acceptCourseInvitationWithIdentifier(course, pin, information);   // Expected<void>
//
// Main thread only; its operations run on its own queue and do their work on the
// main thread.
#pragma once

#include "PUPConfigurationManager.h"
#include "PUPInvitationIdentityTable.h"
#include "PUPInviteToCourseOperation.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/Observable.h"
#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKClassSessionBrowser.h"
#include "OrvelleKit/OVKCourseInvitation.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDTaskServer.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class PUPInvitationSessionManager : public std::enable_shared_from_this<PUPInvitationSessionManager>,
                                    public QNDTaskServerDelegate,
                                    public PUPInviteToCourseOperationDelegate,
                                    public OVKInvitationSessionBrowserDelegate {
public:
    static std::shared_ptr<PUPInvitationSessionManager> make(std::shared_ptr<PUPConfigurationManager> configurationManager);
    ~PUPInvitationSessionManager() override;

    // Observable: the daemon re-evaluates its browser rules on every change. Never stored.
    vorn::Observable<std::set<std::string>> acceptedInvitationIdentifiers;
    void recordAcceptedCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier);
    void forgetAcceptedCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier);

    void setAdHocBaseUserIdentifier(std::optional<std::string> identifier);
    const std::optional<std::string>& adHocBaseUserIdentifier() const { return adHocBaseUserIdentifier_; }
    void setSessionBrowser(std::shared_ptr<OVKClassSessionBrowser> browser);
    const std::shared_ptr<OVKClassSessionBrowser>& sessionBrowser() const { return sessionBrowser_; }
    // Whether the daemon has a live connection to a course (the main server's view); none: never.
    // The daemon default "DisconnectedSessionTimeout" (seconds); none: 10.
    void setDisconnectedSessionTimeoutSource(std::function<double()> source) { timeoutSource_ = std::move(source); }
    void setClassConnectionCheck(std::function<bool(const RKMControlGroupIdentifier&)> check) {
        hasConnectionToClass_ = std::move(check);
    }

    std::vector<std::shared_ptr<OVKCourseInvitation>> courseInvitations() const;
    // Hands PIN and information to the course's pending invite operation;
    // OrvelleKit error 12 naming the course when none is pending.
    vorn::Expected<void> acceptCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier, const std::string& pin,
                                                              const vorn::Dictionary& studentInformation);

    const std::shared_ptr<QNDTaskServer>& invitationServer() const { return invitationServer_; }
    const std::shared_ptr<QNDOperationQueue>& operationQueue() const { return operationQueue_; }
    const std::shared_ptr<PUPConfigurationManager>& configurationManager() const { return configurationManager_; }
    PUPInvitationIdentityTable& identityTable() { return identityTable_; }
    std::shared_ptr<PUPInviteToCourseOperation> operationForCourse(const RKMControlGroupIdentifier& course) const;
    bool isEndpointConnected(const OVKRemoteEndpoint& endpoint) const { return connectedTransportsByEndpoint_.contains(endpoint); }

    // Browser delegate.
    std::shared_ptr<OVKIdentity> needsClientIdentityForEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint& endpoint) override;
    void didFindInvitationSessionWithEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint& endpoint,
                                              const std::shared_ptr<QNDTransport>& transport) override;
    void didRemoveInvitationSessionWithEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint& endpoint) override;

    // Task-server delegate.
    bool shouldConnectWithTransport(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDTransport>&) override;
    void clientSessionDidConnect(QNDTaskServer&, QNDTaskSession&) override;
    void clientSessionDidDisconnect(QNDTaskServer&, QNDTaskSession&) override;
    void clientSessionDidInterrupt(QNDTaskServer&, QNDTaskSession&, const vorn::Error&) override;
    void clientSessionDidInvalidate(QNDTaskServer&, QNDTaskSession&) override;
    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>& error) override;
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& operation) override;
    void invalidateSession(const std::weak_ptr<QNDTaskSession>& session);

    // Operation delegates.
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>& subOperation) override;
    void acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) override;
    void releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) override;

    void invitationOperationDidFinish(PUPInviteToCourseOperation& operation);
    void invitationDidFail(const vorn::Notification& notification);

    explicit PUPInvitationSessionManager(std::shared_ptr<PUPConfigurationManager> configurationManager);  // use make()

private:
    void start();
    std::optional<OVKRemoteEndpoint> endpointForTransport(const QNDTransport* transport) const;
    double disconnectedSessionTimeout() const;

    std::shared_ptr<QNDTaskServer> invitationServer_;
    std::shared_ptr<QNDOperationQueue> operationQueue_;
    struct EndpointEntry {
        std::weak_ptr<QNDTransport> transport;
        OVKRemoteEndpoint endpoint;
    };
    std::map<const QNDTransport*, EndpointEntry> endpointsByTransport_;
    std::map<OVKRemoteEndpoint, std::weak_ptr<QNDTransport>> connectedTransportsByEndpoint_;
    std::map<RKMControlGroupIdentifier, std::shared_ptr<PUPInviteToCourseOperation>> invitationOperationsByCourseIdentifier_;
    std::shared_ptr<OVKClassSessionBrowser> sessionBrowser_;
    std::optional<std::string> adHocBaseUserIdentifier_;
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
    PUPInvitationIdentityTable identityTable_;
    std::function<bool(const RKMControlGroupIdentifier&)> hasConnectionToClass_;
    std::function<double()> timeoutSource_;
    std::map<vorn::UUID, vorn::TimerHandle> invalidationTimers_;
    std::set<vorn::UUID> sessionsHoldingTransaction_;
    vorn::NotificationCenter::ObserverToken failObserver_;
};
