// The one daemon object of pupild: it builds every service in a fixed order,
// serves the local KIP service and the task server, turns each request into a
// perform-request operation with its context, keeps the sessions' identifiers,
// tokens and disconnect timers, announces configuration changes (each local
// session at once, the system 1.0 s after the last change), and is the
// user-switch stakeholder.
//
//   auto daemon = PUPDaemon::make();          // start-up, listener not yet resumed
//   PUPDaemon::setSharedDaemon(daemon);
//   daemon->run();                            // resumes the listener, runs the main loop for ever
//
// Tests build one with Options on a TestRunLoop and hand transports straight
// to taskServer(). Main thread only, except willSwitchUser.
#pragma once

#include "PUPShareTargetDirectory.h"

#include "OVKPupilDaemonKIPInterface.h"
#include "Foundation/SignalSource.h"
#include "PUPConfigurationManager.h"
#include "PUPDateProviderProtocol.h"
#include "PUPEventRecorder.h"
#include "PUPEventStoreProtocol.h"
#include "PUPPermanentTokenAuthenticator.h"
#include "PUPDevicePropertyObservationGatekeeper.h"
#include "PUPDevicePropertyObserver.h"
#include "PUPDevicePropertySubscriptionContext.h"
#include "PUPInstructorRoleManager.h"
#include "PUPInvitationSessionManager.h"
#include "PUPRSVCourseLibrary.h"
#include "PUPRSVEventHandler.h"
#include "OrvelleKit/OVKCertificateExchangeBroadcastHandler.h"
#include "OrvelleKit/OVKPrimitiveBackedCertificateConduit.h"
#include "OrvelleKit/OVKLocalBackedQMXPrimitives.h"
#include "OrvelleKit/OVKPrimitiveBackedQMXMessageBroadcaster.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPExportedObject.h"
#include "KIP/KIPListener.h"
#include "OrvelleKit/OVKClassSessionBrowser.h"
#include "OrvelleKit/OVKFeatureDataStoreProtocol.h"
#include "OrvelleKit/OVKUser.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"
#include "Quendle/QNDKIPTransport.h"
#include "Quendle/QNDOperationQueue.h"
#include "Quendle/QNDTaskServer.h"
#include "Users/UMUserManager.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

inline constexpr const char* kPUPDaemonServiceName = "com.quorvin.pupild";
// Where the multi-user manager reaches the daemon as user-switch stakeholder.
inline constexpr const char* kPUPUserSwitchStakeholderServiceName = "com.quorvin.pupild.userswitch";
inline constexpr const char* kPUPAccessEntitlement = "com.quorvin.pupild-access";
inline constexpr const char* kPUPConfigurationEntitlement = "com.quorvin.pupild.configuration";
inline constexpr const char* kPUPConfigurationDidChangeNotificationName = "com.quorvin.pupild.configuration.didchange";
inline constexpr const char* kPUPDisconnectedSessionTimeoutKey = "DisconnectedSessionTimeout";
inline constexpr const char* kPUPQMXAddressKey = "QMXAddress";
inline constexpr const char* kPUPQMXServiceName = "com.quorvin.private.ferrox.orvelle";

namespace vorn {
class KIPConnection;
}

class PUPDaemon : public std::enable_shared_from_this<PUPDaemon>,
                  public QNDTaskServerDelegate,
                  public vorn::KIPListenerDelegate,
                  public OVKClassSessionBrowserDelegate,
                  public OVKRestrictionsObserver,
                  public vorn::UMUserSwitchStakeholder,
                  public PUPEventRecorderDelegate,
                  public OVKPupilDaemonKIPInterface,
                  public PUPDevicePropertyObserverDelegate,
                  public PUPCourseInvitationServices,
                  public PUPShareTargetDirectory {
public:
    struct Options {
        std::shared_ptr<PUPConfigurationManager> configurationManager;  // none: a new one
        std::shared_ptr<vorn::UserDefaults> defaults;                    // none: the standard defaults
        std::shared_ptr<PUPDateProviderProtocol> dateProvider;           // none: the monotonic provider
        std::shared_ptr<vorn::UMUserManager> userManager;                // none: no stakeholder registration
        std::shared_ptr<PUPEventRecorderDevice> device;                  // none: no event recording
        std::function<std::uint64_t()> loginStateSource;                  // the device's; none: a user is logged in
        std::function<void(const std::string&)> postSystemNotification;  // none: the platform's
        bool installSignalHandler = false;
        bool exitOnLocaleChange = false;  // the service manager starts it again with the new locale
        bool clearStaleLocks = false;     // dismiss a teacher's lock screen left by an earlier process
        // The messaging stack on "com.quorvin.private.ferrox.orvelle" at the preference QMXAddress
        // (default "student-device") and the instructor role manager.
        bool startMessaging = false;
        bool useOwnTemporaryFolder = false;  // TMPDIR = <root>/tmp/com.quorvin.pupild
        // The school roster's provider and certificate conduit; none: makeRosterProvider() and the
        // conduit over the messaging stack.
        std::shared_ptr<OVKRSVRosterProviding> rosterProvider;
        std::shared_ptr<OVKCertificateConduit> certificateConduit;
    };

    // The gate's decision for a peer's entitlements.
    enum class Admission { TaskSession, ConfigurationInterface, Refused };

    static std::shared_ptr<PUPDaemon> make(Options options);
    static std::shared_ptr<PUPDaemon> sharedDaemon();
    static void setSharedDaemon(std::shared_ptr<PUPDaemon> daemon);
    ~PUPDaemon() override;

    void run();
    // Resumes the KIP listener (binds <root>/run/com.quorvin.pupild).
    std::optional<vorn::Error> resumeListener();
    void invalidate();

    const std::shared_ptr<QNDTaskServer>& taskServer() const { return taskServer_; }
    const std::shared_ptr<QNDOperationQueue>& operationQueue() const { return operationQueue_; }
    const std::shared_ptr<PUPConfigurationManager>& configurationManager() const { return configurationManager_; }
    const std::shared_ptr<PUPPermanentTokenAuthenticator>& tokenAuthenticator() const { return tokenAuthenticator_; }
    // The school roster (PUPDaemonRoster.cpp): none under test, else the file-backed provider.
    static std::shared_ptr<OVKRSVRosterProviding> makeRosterProvider();
    const std::shared_ptr<PUPRSVCourseLibrary>& courseLibrary() const { return courseLibrary_; }
    const std::shared_ptr<PUPRSVEventHandler>& RSVEventHandler() const { return RSVEventHandler_; }
    const std::shared_ptr<OVKCertificateExchangeBroadcastHandler>& certificateExchangeBroadcastHandler() const {
        return certificateExchangeBroadcastHandler_;
    }

    // The KIP listener's gate.
    static Admission admissionForEntitlements(const vorn::Dictionary& entitlements);
    bool shouldAcceptNewConnection(vorn::KIPListener& listener,
                                   const std::shared_ptr<vorn::KIPConnection>& connection) override;
    void acceptNewConnection(const std::shared_ptr<vorn::KIPConnection>& connection);

    // Sessions.
    std::optional<RKMControlSessionIdentifier> identifierForSession(const QNDTaskSession& session) const;
    static bool isSessionRemote(const QNDTaskSession& session);
    static bool isSessionLocal(const QNDTaskSession& session);
    std::size_t countOfConnectedRemoteClientSessions() const;
    std::vector<std::shared_ptr<QNDTaskSession>> exposableClientSessions() const;
    std::vector<RKMControlSessionIdentifier> activeSessionIdentifiers() const;
    std::vector<RKMControlGroupIdentifier> activeCourseIdentifiers() const override;
    bool postNotificationToSessionWithIdentifier(const RKMControlSessionIdentifier& identifier, const std::string& name,
                                                 const vorn::Dictionary& userInfo) override;
    // The teachers of the connected remote sessions of visible courses (presence is not tracked yet).
    void fetchActiveInstructorsWithCompletion(std::function<void(std::vector<OVKInstructor>)> completion) override;
    bool hasConnectionToClassWithIdentifier(const RKMControlGroupIdentifier& classIdentifier) const;
    void acquireConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier) override;
    void releaseConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier) override;
    void acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint);
    void releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint);
    void fetchMeCard(const std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)>& completion);
    void acquireDaemonActivityAssertion();
    void releaseDaemonActivityAssertion();
    std::uint64_t daemonActivityAssertionCount() const { return activityAssertionCount_; }

    // The class-session browser's run rule.
    struct BrowserInputs {
        bool isInstructorOnEDU = false;
        bool hasIdentities = false;
        std::size_t organizationCount = 0;
        bool isSupervised = false;
        bool isRSV = false;
        bool isAdHoc = false;
        std::uint64_t invitationBrowseCount = 0;
        bool isDisabled = false;  // read only while invitations are browsed
        std::size_t acceptedInvitationCount = 0;
    };
    static bool sessionBrowserShouldRun(const BrowserInputs& inputs);
    void updateSessionBrowser();
    bool isBrowsing() const { return sessionBrowser_->isBrowsing(); }
    const std::shared_ptr<OVKClassSessionBrowser>& sessionBrowser() const { return sessionBrowser_; }
    // The browser found a class session: its transport joins the task server under that identifier.
    void browserDidFindClassSession(const RKMControlSessionIdentifier& identifier,
                                    const std::shared_ptr<QNDTransport>& transport);
    // The browser lost a class session: its sessions end with OrvelleKit error 6.
    void browserDidRemoveClassSession(const RKMControlSessionIdentifier& identifier);
    void startBrowsingForCourseInvitations() override;
    void stopBrowsingForCourseInvitations() override;
    // Invitations (PUPDaemonInvitations.cpp): forwarded to the invitation session manager.
    const std::shared_ptr<PUPInvitationSessionManager>& invitationSessionManager() const { return invitationSessionManager_; }
    std::vector<std::shared_ptr<OVKCourseInvitation>> courseInvitations() const override;
    std::set<std::string> acceptedInvitationIdentifiers() const override;
    vorn::Expected<void> acceptCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& identifier, const std::string& pin,
                                                              const vorn::Dictionary& studentInformation) override;

    // Configuration changes.
    void scheduleConfigurationDidChangeNotification();
    void configurationDidChange();
    void permissionsDidChange();
    // Restrictions observer: may come on any thread.
    void restrictionsDidChange() override;

    // User switch.
    void willSwitchUser() override;
    // The device's login state (0: a user is logged in) and the one after a user switch.
    std::uint64_t loginState() const;
    std::uint64_t nextLoginState() const;
    bool hasUserSwitchTask() const { return userSwitchTask_ != nullptr; }

    vorn::Dictionary stateDictionary() const;

    // The event log: recorded while class sessions are in range, read by teachers.
    const std::shared_ptr<PUPEventStoreProtocol>& eventStore() const { return eventStore_; }
    const std::shared_ptr<PUPEventRecorder>& eventRecorder() const { return eventRecorder_; }
    vorn::Expected<OVKEventLog> eventLogSinceDate(vorn::Date date);
    // The browser's report of the courses of the class sessions in range.
    void browserDidUpdateInRangeCourses(const std::set<RKMControlGroupIdentifier>& groupIdentifiers);
    void eventRecorder(PUPEventRecorder& recorder, const std::shared_ptr<OVKLogEvent>& didRecordEvent) override;
    // Session-browser delegate.
    std::shared_ptr<OVKIdentity> clientIdentityForGroup(OVKClassSessionBrowser&, const RKMControlGroupIdentifier&) override;
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForGroup(OVKClassSessionBrowser&,
                                                                                   const RKMControlGroupIdentifier&) override;
    void classSessionDidBecomeConnectable(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&, unsigned flags) override;
    void classSessionDidBecomeNotConnectable(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&, unsigned flags) override;
    void didFindClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&,
                             const std::shared_ptr<QNDTransport>&) override;
    void didRemoveClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&) override;
    void didUpdateInRangeClassSessions(OVKClassSessionBrowser&, const std::set<RKMControlSessionIdentifier>&) override;
    void encounteredUntrustedClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&,
                                          std::function<void(bool retry)> decisionHandler) override;
    void didFailWithError(OVKClassSessionBrowser&, const vorn::Error&) override;

    // The configuration interface (PUPDaemonConfigurationInterface.cpp).
    void fetchConfigurationType(std::function<void(std::uint64_t, std::optional<vorn::Error>)> reply) override;
    void setAdHocConfiguration(vorn::Dictionary configuration, Completion completion) override;
    void fetchAdHocConfiguration(std::function<void(vorn::Dictionary, std::optional<vorn::Error>)> reply) override;
    void setConfiguration(std::optional<vorn::Dictionary> configuration, Completion completion) override;
    void fetchConfiguration(std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> reply) override;
    void setActiveStudentIdentifier(std::optional<std::string> identifier, Completion completion) override;
    void studentDidAuthenticate(vorn::Dictionary student, Completion completion) override;
    void fetchResourceFromURL(std::string url,
                              std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> reply) override;
    void fetchSetOfActiveRestrictionUUIDsForClientType(
        std::int64_t clientType, std::function<void(std::set<std::string>, std::optional<vorn::Error>)> reply) override;
    // Makes the daemon a configuration client's exported object and resumes the connection.
    void exportConfigurationInterface(const std::shared_ptr<vorn::KIPConnection>& connection);
    static std::set<std::string> activeRestrictionUUIDsForExclusiveOperations(
        const std::vector<std::shared_ptr<QNDOperation>>& exclusiveOperations);

    // Task-server delegate.
    bool shouldConnectWithTransport(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDTransport>&) override;
    void clientSessionDidConnect(QNDTaskServer&, QNDTaskSession&) override;
    void clientSessionDidDisconnect(QNDTaskServer&, QNDTaskSession&) override;
    void clientSessionDidInterrupt(QNDTaskServer&, QNDTaskSession&, const vorn::Error&) override;
    void clientSessionDidInvalidate(QNDTaskServer&, QNDTaskSession&) override;
    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&,
                                                          const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>& error) override;
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& operation) override;

    // The session token a session's requests carry.
    static std::string sessionTokenForSession(const QNDTaskSession& session,
                                              const std::optional<RKMControlSessionIdentifier>& identifier);

    // Session notifications (PUPDaemonSessionNotifications.cpp): property pushes to
    // subscribed sessions, screen observers, active courses.
    const std::shared_ptr<PUPDevicePropertyObservationGatekeeper>& propertyObservationGatekeeper() const {
        return propertyObservationGatekeeper_;
    }
    void postDevicePropertyChangedNotification(const vorn::Dictionary& userInfo, const std::optional<std::string>& course);
    void devicePropertyObserver(PUPDevicePropertyObserver& observer, const std::string& key, const vorn::Value& value,
                                const std::optional<std::string>& course) override;
    void subscriptionOperationWasEnqueued(QNDTaskSession& session, const std::shared_ptr<QNDOperation>& operation);
    void subscriptionOperationDidFinish(QNDOperation& operation, const std::shared_ptr<PUPDevicePropertySubscriptionContext>& context);
    std::shared_ptr<PUPDevicePropertySubscriptionContext> subscriptionContextForSession(const vorn::UUID& sessionUUID) const;
    // A screenshot operation of a session ended (error: none on success).
    void fetchScreenshotOperationDidFinish(const std::optional<RKMControlSessionIdentifier>& sessionIdentifier,
                                           const std::optional<std::string>& instructorIdentifier,
                                           const std::optional<vorn::Error>& error);
    void screenObserveIndicatorDismissTimerDidFire(const RKMControlSessionIdentifier& sessionIdentifier);
    void screenObserversDidChange();
    vorn::Dictionary observingInstructorIdentifiersByCourseCourseIdentifiers() const;
    void activeCoursesDidChange();
    // A local peer without the device-property entitlement is not served the property requests.
    static bool isRefusedDevicePropertyRequest(const QNDTaskSession& session, const vorn::Coding& request);

    explicit PUPDaemon(Options options);  // use make()

private:
    void start();
    void setupSignalHandler();
    void startMessaging();
    void startRoster();
    void setUserTemporaryDirectorySuffix();
    void invalidateSession(const std::weak_ptr<QNDTaskSession>& session);
    void cancelPendingInvalidation(const QNDTaskSession& session);
    void recordIdentifier(const QNDTaskSession& session, RKMControlSessionIdentifier identifier);
    void withdrawSessionToken(const QNDTaskSession& session);
    void endUserSwitchTask();
    void recalculateUsageMetrics();
    void postSystemNotification(const std::string& name);
    double disconnectedSessionTimeout() const;
    std::optional<std::string> instructorIdentifierForSession(const QNDTaskSession& session) const;

    Options options_;
    std::shared_ptr<vorn::KIPListener> listener_;
    // The configuration interface's exported object; its operations arrive with the configuration store.
    std::shared_ptr<vorn::KIPExportedObject> configurationInterface_ = vorn::KIPExportedObject::make();
    std::shared_ptr<QNDTaskServer> taskServer_;
    std::shared_ptr<QNDOperationQueue> operationQueue_;
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
    std::shared_ptr<PUPPermanentTokenAuthenticator> tokenAuthenticator_;
    std::shared_ptr<PUPDateProviderProtocol> dateProvider_;
    std::shared_ptr<vorn::UserDefaults> defaults_;
    std::shared_ptr<PUPEventStoreProtocol> eventStore_;
    std::shared_ptr<PUPEventRecorder> eventRecorder_;
    std::shared_ptr<OVKLocalBackedQMXPrimitives> qmxPrimitives_;
    std::shared_ptr<OVKPrimitiveBackedQMXMessageBroadcaster> qmxBroadcaster_;
    std::shared_ptr<PUPInstructorRoleManager> instructorRoleManager_;
    std::shared_ptr<PUPRSVCourseLibrary> courseLibrary_;
    std::shared_ptr<PUPRSVEventHandler> RSVEventHandler_;
    std::shared_ptr<OVKPrimitiveBackedCertificateConduit> certificateConduit_;
    std::shared_ptr<OVKCertificateExchangeBroadcastHandler> certificateExchangeBroadcastHandler_;
    vorn::TimerHandle logEventsNotificationTimer_;
    struct TransportEntry {
        std::weak_ptr<QNDTransport> transport;
        RKMControlSessionIdentifier identifier;
    };
    std::map<const QNDTransport*, TransportEntry> sessionIdentifiersByTransport_;
    std::map<vorn::UUID, std::string> authenticatedTokenBySession_;
    std::map<vorn::UUID, vorn::TimerHandle> invalidationTimers_;
    std::set<vorn::UUID> sessionsHoldingTransaction_;
    vorn::TimerHandle configurationNotificationTimer_;
    vorn::TimerHandle usageMetricsTimer_;
    vorn::TimerHandle userSwitchTimer_;
    std::shared_ptr<vorn::UMUserSyncTask> userSwitchTask_;
    std::uint64_t invitationBrowseCount_ = 0;
    std::uint64_t activityAssertionCount_ = 0;
    std::unique_ptr<vorn::SignalSource> sigtermSource_;
    std::shared_ptr<OVKClassSessionBrowser> sessionBrowser_;
    std::shared_ptr<PUPInvitationSessionManager> invitationSessionManager_;
    void startInvitationSessionManager();
    std::vector<vorn::NotificationCenter::ObserverToken> observers_;
    std::uint64_t stateHandlerToken_ = 0;
    void startSessionNotifications();
    void sessionNotificationsSessionDidConnect(QNDTaskSession& session);
    void sessionNotificationsSessionDidInvalidate(QNDTaskSession& session);
    std::shared_ptr<PUPDevicePropertyObservationGatekeeper> propertyObservationGatekeeper_;
    std::shared_ptr<PUPDevicePropertyObserver> propertyObserver_;
    std::map<vorn::UUID, std::shared_ptr<PUPDevicePropertySubscriptionContext>> subscriptionContexts_;
    struct ScreenObservation {
        vorn::TimerHandle timer;
        vorn::Dictionary userInfo;
    };
    std::map<RKMControlSessionIdentifier, ScreenObservation> screenObservationTimers_;
};
