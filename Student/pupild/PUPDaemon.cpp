#include "PUPDaemon.h"

#include "PUPConcreteSettingsUIDependencies.h"
#include "PUPConcreteSettingsUIVisibilityProvider.h"
#include "PUPCourseIdentifierMetadataTracker.h"
#include "PUPAppLockLongRunningOperation.h"

#include "OrvelleKit/OVKConcreteQMXLocalPrimitives.h"

#include "PUPFeatureToken.h"

#include "PUPKIPTransaction.h"
#include "PUPFetchLogEventsOperation.h"
#include "PUPInMemoryEventStore.h"
#include "PUPMonotonicDateProvider.h"
#include "PUPOldEventPruningStore.h"
#include "StudentAdditions.h"
#include "PUPFetchScreenshotOperation.h"
#include "PUPPerformRequestOperation.h"
#include "PUPServerResourceCache.h"
#include "PUPSQLiteEventStore.h"
#include "PUPRemoteRequestPolicy.h"
#include "PUPTaskOperation.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/PropertyList.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPServiceManager.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchConfigurationTypeRequest.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKOrvelleLockScreenMonitor_Vorn.h"
#include "OrvelleKit/OVKStudentKeepAliveFile.h"
#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKUsageStatistics.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDQueueFunctions.h"
#include "Quendle/QNDRemoteTransport.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

std::mutex& sharedDaemonMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PUPDaemon>& sharedDaemonStorage() {
    static std::shared_ptr<PUPDaemon> daemon;
    return daemon;
}


std::string joinedUUIDs(const std::vector<std::shared_ptr<QNDTaskSession>>& sessions) {
    std::string text = "(";
    for (const auto& session : sessions) {
        if (text.size() > 1) text += ", ";
        text += session->sessionUUID().uuidString();
    }
    return text + ")";
}

}  // namespace

// MARK: - Life

std::shared_ptr<PUPDaemon> PUPDaemon::make(Options options) {
    auto daemon = std::make_shared<PUPDaemon>(std::move(options));
    daemon->start();
    return daemon;
}

std::shared_ptr<PUPDaemon> PUPDaemon::sharedDaemon() {
    std::lock_guard lock(sharedDaemonMutex());
    return sharedDaemonStorage();
}

void PUPDaemon::setSharedDaemon(std::shared_ptr<PUPDaemon> daemon) {
    std::lock_guard lock(sharedDaemonMutex());
    sharedDaemonStorage() = std::move(daemon);
}

PUPDaemon::PUPDaemon(Options options) : options_(std::move(options)) {}

PUPDaemon::~PUPDaemon() {
    for (auto& token : observers_) vorn::NotificationCenter::defaultCenter().removeObserver(token);
    // The observer is held weakly; a vanished daemon is skipped by the store.
    if (stateHandlerToken_) OVKLogRemoveStateHandler(stateHandlerToken_);
    configurationNotificationTimer_.cancel();
    usageMetricsTimer_.cancel();
    userSwitchTimer_.cancel();
    logEventsNotificationTimer_.cancel();
    for (auto& [uuid, timer] : invalidationTimers_) timer.cancel();
    if (listener_) listener_->invalidate();
    if (taskServer_) taskServer_->invalidate();
}

void PUPDaemon::start() {
    if (options_.installSignalHandler) setupSignalHandler();
    if (options_.useOwnTemporaryFolder) setUserTemporaryDirectorySuffix();
    if (options_.userManager) {
        auto registered = options_.userManager->registerUserSwitchStakeholder(
            std::shared_ptr<vorn::UMUserSwitchStakeholder>(shared_from_this(), this), kPUPUserSwitchStakeholderServiceName);
        if (!registered) generalLog().error("Failed to register as user switch stakeholder: %{public}@", registered.error().description());
    }
    taskServer_ = QNDTaskServer::make();
    taskServer_->setDelegate(std::weak_ptr<QNDTaskServerDelegate>(std::shared_ptr<QNDTaskServerDelegate>(shared_from_this(), this)));
    taskServer_->setRequestClasses(OVKRequest::registeredClasses());
    startSessionNotifications();
    operationQueue_ = std::make_shared<QNDOperationQueue>("com.quorvin.pupild.operations");
    defaults_ = options_.defaults ? options_.defaults : vorn::UserDefaults::standardUserDefaults();
    if (options_.startMessaging) startMessaging();
    startRoster();
    configurationManager_ = options_.configurationManager
                                ? options_.configurationManager
                                : std::make_shared<PUPConfigurationManager>(PUPConfigurationManager::Stores{}, courseLibrary_);
    tokenAuthenticator_ = PUPPermanentTokenAuthenticator::sharedInstance();
    // Made here, in start-up order; it binds its socket only when run() resumes it.
    listener_ = vorn::KIPListener::make(kPUPDaemonServiceName);
    listener_->setDelegate(std::weak_ptr<vorn::KIPListenerDelegate>(
        std::shared_ptr<vorn::KIPListenerDelegate>(shared_from_this(), this)));
    sessionBrowser_ = OVKClassSessionBrowser::make();
    sessionBrowser_->setDelegate(std::weak_ptr<OVKClassSessionBrowserDelegate>(
        std::shared_ptr<OVKClassSessionBrowserDelegate>(shared_from_this(), this)));
    startInvitationSessionManager();
    if (defaults_) defaults_->registerDefaults({{kPUPDisconnectedSessionTimeoutKey, 10.0}});
    dateProvider_ = options_.dateProvider ? options_.dateProvider : std::make_shared<PUPMonotonicDateProvider>();
    presenceTracker_ = std::make_shared<PUPCoursePresenceTracker>(dateProvider_);
    if (auto library = StudentAdditions::pupildLibraryURL()) {
        eventStore_ = PUPOldEventPruningStore::makeDaemonStore(*library, defaults_, dateProvider_);
    } else {
        generalLog().error("No library folder for the event log; events are kept in memory");
        eventStore_ = std::make_shared<PUPInMemoryEventStore>();
    }
    if (options_.device) {
        eventRecorder_ = PUPEventRecorder::make(options_.device, eventStore_, dateProvider_);
        eventRecorder_->setDelegate(std::weak_ptr<PUPEventRecorderDelegate>(
            std::shared_ptr<PUPEventRecorderDelegate>(shared_from_this(), this)));
    }

    auto& center = vorn::NotificationCenter::defaultCenter();
    auto weak = weak_from_this();
    observers_.push_back(center.addObserver(OVKStudentPermissionsDidChangeNotificationName, nullptr,
                                            [weak](const vorn::Notification&) {
                                                if (auto self = weak.lock()) self->permissionsDidChange();
                                            }));
    observers_.push_back(center.addObserver(PUPConfigurationManagerDidUpdateConfigurationNotificationName, nullptr,
                                            [weak](const vorn::Notification&) {
                                                if (auto self = weak.lock()) self->scheduleConfigurationDidChangeNotification();
                                            }));
    OVKFeatureDataStore_Vorn::sharedDataStore().addRestrictionsObserver(
        std::weak_ptr<OVKRestrictionsObserver>(std::shared_ptr<OVKRestrictionsObserver>(shared_from_this(), this)));
    if (options_.clearStaleLocks) {
        // A lock of an earlier run ends with it: the lock screen goes, and the app lock's
        // restriction is cleared here (the whitelist belongs to the main thread).
        PUPAppLockLongRunningOperation::removeCurrentAppLock();
        vorn::DispatchQueue::global().async([] { (void)OVKOrvelleLockScreenMonitor_Vorn::sharedMonitor().dismissOrvelleLockScreen(); });
    }
    if (options_.exitOnLocaleChange)
        observers_.push_back(center.addObserver(vorn::kCurrentLocaleDidChangeNotification, nullptr,
                                                [](const vorn::Notification&) { std::exit(0); }));
    settingsUIVisibilityProvider_ = std::make_shared<PUPConcreteSettingsUIVisibilityProvider>(
        std::make_shared<PUPConcreteSettingsUIDependencies>(
            nullptr, configurationManager_,
            std::weak_ptr<PUPCourseInvitationServices>(std::shared_ptr<PUPCourseInvitationServices>(shared_from_this(), this))));
    updateSessionBrowser();
    stateHandlerToken_ = OVKLogAddStateHandler("pupild State", [weak] {
        auto self = weak.lock();
        return self ? vorn::Value(self->stateDictionary()).description() : std::string();
    });
}

void PUPDaemon::startMessaging() {
    const std::string address = defaults_ ? defaults_->stringForKey(kPUPQMXAddressKey).value_or("student-device") : "student-device";
    auto local = OVKConcreteQMXLocalPrimitives::make(kPUPQMXServiceName, address);
    if (!local) {
        generalLog().error("No messaging at %{public}@: %{public}@", address, local.error().description());
    } else {
        qmxPrimitives_ = std::make_shared<OVKLocalBackedQMXPrimitives>(*local, std::make_shared<OVKConcreteQMXAddressTranslator>());
        qmxBroadcaster_ = OVKPrimitiveBackedQMXMessageBroadcaster::broadcasterWithQMXPrimitives(*local);
        generalLog().info("Messaging at %{public}@", address);
    }
    instructorRoleManager_ = PUPInstructorRoleManager::make();
}

void PUPDaemon::setupSignalHandler() {
    VORN_ASSERT(!sigtermSource_, "SIGTERM source should only be setup once.");
    auto source = vorn::SignalSource::make({SIGTERM}, [](int) {
        generalLog().notice("SIGTERM received, cleaning up.");
        if (auto daemon = PUPDaemon::sharedDaemon()) daemon->invalidate();
        vorn::LogSystem::flush();
        std::_Exit(15);
    });
    if (!source) {
        generalLog().error("Failed to install the SIGTERM source: %{public}@", source.error().description());
        return;
    }
    sigtermSource_ = std::move(*source);
}

void PUPDaemon::setUserTemporaryDirectorySuffix() {
    std::string folder = vorn::VornRoot::path() + "/tmp/com.quorvin.pupild";
    auto made = vorn::VornRoot::ensureFolder(folder, 0700);
    if (!made || ::setenv("TMPDIR", folder.c_str(), 1) != 0) {
        std::string reason = made ? std::strerror(errno) : made.error().description();
        generalLog().error("Failed to set user tmp directory suffix: %{public}s", reason);
    }
}

std::optional<vorn::Error> PUPDaemon::resumeListener() { return listener_->resume(); }

void PUPDaemon::run() {
    if (auto error = resumeListener())
        generalLog().error("Failed to listen on %{public}@: %{public}@", kPUPDaemonServiceName, error->description());
    else
        vorn::KIPServiceManager::notifyReady();  // a daemon that cannot listen never reports ready
    vorn::RunLoop::main().run();
}

void PUPDaemon::invalidate() {
    eventRecorder_.reset();
    logEventsNotificationTimer_.cancel();
}

// MARK: - Event log

vorn::Expected<OVKEventLog> PUPDaemon::eventLogSinceDate(vorn::Date date) {
    VORN_ASSERT_MAIN_THREAD();
    return eventStore_->eventLogWithStartDate(date, dateProvider_->currentDate());
}

void PUPDaemon::browserDidUpdateInRangeCourses(const std::set<RKMControlGroupIdentifier>& groupIdentifiers) {
    if (!eventRecorder_) return;
    if (groupIdentifiers.empty()) eventRecorder_->stopRecording();
    else eventRecorder_->startRecording();
}

void PUPDaemon::eventRecorder(PUPEventRecorder&, const std::shared_ptr<OVKLogEvent>&) {
    // Events that come in a burst are announced once.
    if (logEventsNotificationTimer_.isValid()) return;
    logEventsNotificationTimer_ = vorn::RunLoop::main().after(1.0, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->taskServer_->postNotification(OVKLogEventsDidChangeNotificationName);
    });
}

// MARK: - The listener's gate

PUPDaemon::Admission PUPDaemon::admissionForEntitlements(const vorn::Dictionary& entitlements) {
    auto granted = [&](const char* name) {
        const auto* value = entitlements.find(name);
        return value && value->asBool() && *value->asBool();
    };
    if (granted(kPUPAccessEntitlement)) return Admission::TaskSession;
    if (granted(kPUPConfigurationEntitlement)) return Admission::ConfigurationInterface;
    return Admission::Refused;
}

bool PUPDaemon::shouldAcceptNewConnection(vorn::KIPListener&, const std::shared_ptr<vorn::KIPConnection>& connection) {
    switch (admissionForEntitlements(connection->entitlements())) {
    case Admission::TaskSession:
        vorn::DispatchQueue::main().async([weak = weak_from_this(), connection] {
            if (auto self = weak.lock()) self->acceptNewConnection(connection);
        });
        return true;
    case Admission::ConfigurationInterface:
        exportConfigurationInterface(connection);
        return true;
    case Admission::Refused:
        generalLog().error("Denying connection from (%d) as it lacks a valid entitlement (com.quorvin.pupild-access or "
                           "com.quorvin.pupild.configuration).",
                           std::int64_t(connection->processIdentifier()));
        return false;
    }
    return false;
}

void PUPDaemon::acceptNewConnection(const std::shared_ptr<vorn::KIPConnection>& connection) {
    taskServer_->connectWithClientTransport(std::make_shared<QNDKIPTransport>(connection));
}

// MARK: - Session queries

std::optional<RKMControlSessionIdentifier> PUPDaemon::identifierForSession(const QNDTaskSession& session) const {
    auto it = sessionIdentifiersByTransport_.find(session.transport().get());
    if (it == sessionIdentifiersByTransport_.end() || it->second.transport.expired()) return std::nullopt;
    return it->second.identifier;
}

bool PUPDaemon::isSessionRemote(const QNDTaskSession& session) {
    return dynamic_cast<QNDRemoteTransport*>(session.transport().get()) != nullptr;
}

bool PUPDaemon::isSessionLocal(const QNDTaskSession& session) {
    return dynamic_cast<QNDKIPTransport*>(session.transport().get()) != nullptr;
}

std::size_t PUPDaemon::countOfConnectedRemoteClientSessions() const {
    auto sessions = taskServer_->connectedClientSessions();
    return std::count_if(sessions.begin(), sessions.end(), [](const auto& s) { return isSessionRemote(*s); });
}

std::vector<std::shared_ptr<QNDTaskSession>> PUPDaemon::exposableClientSessions() const {
    std::vector<std::shared_ptr<QNDTaskSession>> exposable;
    for (const auto& session : taskServer_->connectedClientSessions()) {
        auto identifier = identifierForSession(*session);
        if (!identifier) continue;
        auto record = configurationManager_->enrollmentRecordWithIdentifier(identifier->groupIdentifier());
        if (record && !record->isHidden()) exposable.push_back(session);
    }
    return exposable;
}

std::vector<RKMControlSessionIdentifier> PUPDaemon::activeSessionIdentifiers() const {
    std::vector<RKMControlSessionIdentifier> identifiers;
    for (const auto& session : exposableClientSessions())
        if (auto identifier = identifierForSession(*session)) identifiers.push_back(*identifier);
    return identifiers;
}

std::vector<RKMControlGroupIdentifier> PUPDaemon::activeCourseIdentifiers() const {
    std::vector<RKMControlGroupIdentifier> courses;
    for (const auto& identifier : activeSessionIdentifiers()) courses.push_back(identifier.groupIdentifier());
    return courses;
}

bool PUPDaemon::postNotificationToSessionWithIdentifier(const RKMControlSessionIdentifier& identifier,
                                                        const std::string& name, const vorn::Dictionary& userInfo) {
    for (const auto& session : taskServer_->connectedClientSessions()) {
        if (identifierForSession(*session) == identifier) {
            session->postNotification(name, userInfo);
            return true;
        }
    }
    return false;
}

bool PUPDaemon::hasConnectionToClassWithIdentifier(const RKMControlGroupIdentifier& classIdentifier) const {
    return sessionBrowser_->hasConnectionToClassWithIdentifier(classIdentifier);
}

void PUPDaemon::acquireConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier) {
    QNDAssertIsQueue(QNDGetQuendleQueue());
    sessionBrowser_->acquireConnectWithoutBeaconAssertionForSessionIdentifier(identifier);
}

void PUPDaemon::releaseConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier) {
    QNDAssertIsQueue(QNDGetQuendleQueue());
    sessionBrowser_->releaseConnectWithoutBeaconAssertionForSessionIdentifier(identifier);
}

void PUPDaemon::acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) {
    QNDAssertIsQueue(QNDGetQuendleQueue());
    sessionBrowser_->acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(endpoint);
}

void PUPDaemon::releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) {
    QNDAssertIsQueue(QNDGetQuendleQueue());
    sessionBrowser_->releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(endpoint);
}

void PUPDaemon::fetchMeCard(const std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)>& completion) {
    auto card = OVKUser::meCardUser();
    completion(card ? std::optional<vorn::Dictionary>(card->dictionaryValue()) : std::nullopt, std::nullopt);
}

void PUPDaemon::acquireDaemonActivityAssertion() {
    QNDAssertIsQueue(QNDGetQuendleQueue());
    ++activityAssertionCount_;
}

void PUPDaemon::releaseDaemonActivityAssertion() {
    QNDAssertIsQueue(QNDGetQuendleQueue());
    if (activityAssertionCount_ > 0) --activityAssertionCount_;
}

// MARK: - The class-session browser

bool PUPDaemon::sessionBrowserShouldRun(const BrowserInputs& in) {
    if (in.isInstructorOnEDU || !in.hasIdentities) return false;
    return (in.organizationCount > 0 && in.isSupervised) || in.isRSV || in.isAdHoc ||
           (in.invitationBrowseCount > 0 && in.isDisabled) || in.acceptedInvitationCount > 0;
}

void PUPDaemon::updateSessionBrowser() {
    if (!vorn::RunLoop::isMainThread()) {
        vorn::DispatchQueue::main().async([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->updateSessionBrowser();
        });
        return;
    }
    std::string records;
    for (const auto& record : configurationManager_->groupEnrollmentRecords()) {
        if (!records.empty()) records += ", ";
        records += record->description();
    }
    generalLog().info("Student configuration did change: %{public}@", "(" + records + ")");

    BrowserInputs in;
    in.hasIdentities = configurationManager_->hasIdentities();
    in.isInstructorOnEDU = configurationManager_->isInstructorOnEDU();
    in.organizationCount = configurationManager_->organizationUUIDs().size();
    in.isSupervised = configurationManager_->isSupervised();
    in.isRSV = configurationManager_->isRSV();
    in.isAdHoc = configurationManager_->isAdHoc();
    in.invitationBrowseCount = invitationBrowseCount_;
    in.acceptedInvitationCount = invitationSessionManager_ ? invitationSessionManager_->acceptedInvitationIdentifiers->size() : 0;
    in.isDisabled = invitationBrowseCount_ > 0 && configurationManager_->isDisabled();

    auto base = configurationManager_->adHocBaseUserIdentifier();
    taskServer_->setUserInfo(base ? std::optional<vorn::Dictionary>(vorn::Dictionary{
                                        {OVKTaskServerBaseStudentIdentifierUserInfoKey, *base}})
                                  : std::nullopt);
    if (invitationSessionManager_) invitationSessionManager_->setAdHocBaseUserIdentifier(base);

    if (sessionBrowserShouldRun(in)) {
        generalLog().info("Starting session browser");
        if (auto made = OVKStudentKeepAliveFile::createWithError(); !made)
            generalLog().error("Could not create the pupild isConnected keepalive file: %{public}@", made.error().description());
        sessionBrowser_->setOrganizationUUIDs(configurationManager_->organizationUUIDs());
        sessionBrowser_->setEnrolledControlGroupIdentifiers(configurationManager_->enrolledControlGroupIdentifiers());
        sessionBrowser_->setAllowUnenrolledSessions(false);  // a single-user device
        sessionBrowser_->setAllowInvitationSessions(invitationBrowseCount_ > 0 || in.acceptedInvitationCount > 0);
        if (!sessionBrowser_->isBrowsing())
            if (auto started = sessionBrowser_->startBrowsing(); !started)
                generalLog().error("Class session browser failed with error %{public}@", started.error().description());
    } else {
        if (auto removed = OVKStudentKeepAliveFile::deleteWithError(); !removed)
            generalLog().error("Could not remove the pupild isConnected keepalive file: %{public}@", removed.error().description());
        if (!in.isSupervised) generalLog().error("pupild is unconfigured because the device is unsupervised");
        if (in.organizationCount == 0) generalLog().error("pupild is unconfigured because there are no organizations");
        if (!in.hasIdentities)
            generalLog().error("pupild is unconfigured because it can't find it's identitities in the keychain");
        if (in.isInstructorOnEDU) generalLog().error("Leader identity configured on a shared device");
        sessionBrowser_->stopBrowsing();
        sessionBrowser_->setAllowInvitationSessions(false);
        sessionBrowser_->setOrganizationUUIDs({});
        sessionBrowser_->setEnrolledControlGroupIdentifiers({});
    }
    postSystemNotification(configurationManager_->isManaged() ? "com.quorvin.orvelle.recvbg.enabled"
                                                              : "com.quorvin.orvelle.recvbg.disabled");
}

std::shared_ptr<OVKIdentity> PUPDaemon::clientIdentityForGroup(OVKClassSessionBrowser&,
                                                              const RKMControlGroupIdentifier& group) {
    return configurationManager_->clientIdentityForGroupIdentifier(group);
}

std::vector<std::shared_ptr<OVKCertificate>> PUPDaemon::trustedAnchorCertificatesForGroup(
    OVKClassSessionBrowser&, const RKMControlGroupIdentifier& group) {
    return configurationManager_->trustedAnchorCertificatesForGroupIdentifier(group);
}

void PUPDaemon::classSessionDidBecomeConnectable(OVKClassSessionBrowser& browser,
                                                 const RKMControlSessionIdentifier& identifier, unsigned flags) {
    generalLog().info("Class session became connectable %{public}@", identifier.stringValue());
    if ((flags & 2) && activityAssertionCount_ == 0) {
        generalLog().info("Not connecting to %{public}@ because it is idle and the daemon is not active",
                          identifier.stringValue());
        return;
    }
    browser.connectToClassSessionWithIdentifier(identifier);
}

void PUPDaemon::classSessionDidBecomeNotConnectable(OVKClassSessionBrowser&, const RKMControlSessionIdentifier& identifier,
                                                    unsigned) {
    generalLog().info("Class session became NOT connectable %{public}@", identifier.stringValue());
}

void PUPDaemon::didFindClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier& identifier,
                                    const std::shared_ptr<QNDTransport>& transport) {
    browserDidFindClassSession(identifier, transport);
}

void PUPDaemon::didRemoveClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier& identifier) {
    browserDidRemoveClassSession(identifier);
}

void PUPDaemon::didUpdateInRangeClassSessions(OVKClassSessionBrowser&,
                                              const std::set<RKMControlSessionIdentifier>& identifiers) {
    std::set<RKMControlGroupIdentifier> groups;
    for (const auto& identifier : identifiers) groups.insert(identifier.groupIdentifier());
    presenceTracker_->updateInRangeCourseIdentifiers(groups);
    browserDidUpdateInRangeCourses(groups);
    RSVEventHandler_->setInRangeClassSessions(identifiers);
}

void PUPDaemon::encounteredUntrustedClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier& identifier,
                                                 std::function<void(bool retry)> decisionHandler) {
    RSVEventHandler_->didEncounterUntrustedClassSession(identifier, std::move(decisionHandler));
}

void PUPDaemon::didFailWithError(OVKClassSessionBrowser&, const vorn::Error& error) {
    generalLog().error("Class session browser failed with error %{public}@", error.description());
}

void PUPDaemon::browserDidFindClassSession(const RKMControlSessionIdentifier& identifier,
                                           const std::shared_ptr<QNDTransport>& transport) {
    generalLog().info("Found class session %{public}@. Transport: %{public}@", identifier.stringValue(),
                      transport->description());
    std::erase_if(sessionIdentifiersByTransport_, [](const auto& entry) { return entry.second.transport.expired(); });
    sessionIdentifiersByTransport_[transport.get()] = {transport, identifier};
    taskServer_->connectWithClientTransport(transport);
    if (eventRecorder_) eventRecorder_->recordCurrentState();
}

void PUPDaemon::browserDidRemoveClassSession(const RKMControlSessionIdentifier& identifier) {
    for (const auto& session : taskServer_->clientSessions())
        if (identifierForSession(*session) == identifier)
            session->invalidateWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeClassSessionRemoved));
}

void PUPDaemon::startBrowsingForCourseInvitations() {
    VORN_ASSERT_MAIN_THREAD();
    ++invitationBrowseCount_;
    updateSessionBrowser();
    generalLog().info("INCREMENT invitation browser reference count: %lu", invitationBrowseCount_);
}

void PUPDaemon::stopBrowsingForCourseInvitations() {
    VORN_ASSERT_MAIN_THREAD();
    VORN_ASSERT(invitationBrowseCount_ > 0, "Not browsing for course invitations");
    --invitationBrowseCount_;
    updateSessionBrowser();
    generalLog().info("DECREMENT invitation browser reference count: %lu", invitationBrowseCount_);
}

// MARK: - Configuration changes

void PUPDaemon::scheduleConfigurationDidChangeNotification() {
    for (const auto& session : taskServer_->connectedClientSessions())
        if (isSessionLocal(*session)) session->postNotification(kPUPConfigurationDidChangeNotificationName);
    configurationNotificationTimer_.cancel();
    configurationNotificationTimer_ = vorn::RunLoop::main().after(1.0, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->configurationDidChange();
    });
}

void PUPDaemon::configurationDidChange() {
    configurationNotificationTimer_.cancel();
    configurationNotificationTimer_ = {};
    postSystemNotification(kPUPConfigurationDidChangeNotificationName);
    updateSessionBrowser();
    // Managed resources may have changed behind the same URLs.
    if (configurationManager_->isManaged()) PUPServerResourceCache::sharedCache()->removeAllCachedResources();
    if (!configurationManager_->requestPermissionToLeaveClasses()) {
        for (const auto& course : configurationManager_->enrolledControlGroupIdentifiers())
            configurationManager_->setRequestUnenroll(false, course, [](std::optional<vorn::Error> error) {
                if (error) generalLog().error("Unable to reset requesting unenrollment state: %{public}@", error->description());
            });
    }
    recalculateUsageMetrics();
}

void PUPDaemon::recalculateUsageMetrics() {
    usageMetricsTimer_.cancel();
    usageMetricsTimer_ = vorn::RunLoop::main().after(0.5, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        OVKUsageStatistics::resetConfigurationCounts();
        OVKUsageStatistics::logCourseCount(std::int64_t(self->configurationManager_->visibleGroupEnrollmentRecords().size()));
        OVKUsageStatistics::logWillAutomaticallyJoinCourses(self->configurationManager_->automaticallyJoinClasses());
    });
}

void PUPDaemon::restrictionsDidChange() {
    qnd_performBlockOnMainRunLoop([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        vorn::NotificationCenter::defaultCenter().post(OVKStudentPermissionsDidChangeNotificationName);
        self->recalculateUsageMetrics();
        self->scheduleConfigurationDidChangeNotification();
    });
}

void PUPDaemon::permissionsDidChange() { taskServer_->postNotification(OVKStudentPermissionsDidChangeNotificationName); }

void PUPDaemon::postSystemNotification(const std::string& name) {
    if (options_.postSystemNotification) return options_.postSystemNotification(name);
    if (auto error = vorn::SystemNotificationCenter::shared().post(name))
        generalLog().error("Failed to post %{public}@: %{public}@", name, error->description());
}

// MARK: - User switch

std::uint64_t PUPDaemon::loginState() const { return options_.loginStateSource ? options_.loginStateSource() : 0; }

std::uint64_t PUPDaemon::nextLoginState() const {
    switch (loginState()) {
    case 0: return 2;
    case 1: return 0;
    case 2: return 3;
    default: return 1;
    }
}

void PUPDaemon::willSwitchUser() {
    auto work = [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        if (self->userSwitchTask_) self->endUserSwitchTask();
        if (self->options_.userManager) {
            self->userSwitchTask_ = self->options_.userManager->makeUserSyncTask(
                "pupild notify", "Notifying connected instructors of the user switch", kPUPDaemonServiceName);
            if (auto begun = self->userSwitchTask_->begin(); !begun)
                generalLog().error("Failed to begin the switching task: %{public}@", begun.error().description());
        }
        generalLog().info("Beginning switching task");
        if (self->countOfConnectedRemoteClientSessions() > 0 &&
            self->configurationManager_->hasNonSynthesizedEnrollmentRecords()) {
            generalLog().info("Attempting to notify connected sessions %{public}@",
                              joinedUUIDs(self->taskServer_->clientSessions()));
            self->postDevicePropertyChangedNotification({{OVKDeviceLoginStateKey, std::int64_t(self->nextLoginState())}}, std::nullopt);
            self->userSwitchTimer_.cancel();
            self->userSwitchTimer_ = vorn::RunLoop::main().after(1.0, [weak] {
                if (auto s = weak.lock()) s->endUserSwitchTask();
            });
        } else {
            self->endUserSwitchTask();
        }
    };
    vorn::DispatchQueue::main().sync(work);
}

void PUPDaemon::endUserSwitchTask() {
    userSwitchTimer_.cancel();
    generalLog().info("Ending switching task");
    if (userSwitchTask_) {
        if (auto ended = userSwitchTask_->end(); !ended)
            generalLog().error("Failed to end the switching task: %{public}@", ended.error().description());
    }
    userSwitchTask_.reset();
}

// MARK: - State dump

vorn::Dictionary PUPDaemon::stateDictionary() const {
    std::string configuration;
    auto add = [&](bool on, const char* name) {
        if (!on) return;
        if (!configuration.empty()) configuration += '|';
        configuration += name;
    };
    add(configurationManager_->isAdHoc(), "ADHOC");
    add(configurationManager_->isManaged(), "MANAGED");
    add(configurationManager_->isRSV(), "RSV");
    add(configurationManager_->isDisabled(), "NONE");
    bool browsing = sessionBrowser_->isBrowsing();
    vorn::Dictionary state{{"Configuration", configuration}, {"Browser", browsing ? "ON" : "OFF"}};
    if (browsing) {
        for (const auto& [key, value] : sessionBrowser_->browserStateDictionary()) state.set(key, value);
        for (const auto& [key, value] : sessionBrowser_->stateDictionariesByClassSessionIdentifierString()) state.set(key, value);
    } else {
        const char* reason = "NOT SUPERVISED";
        if (configurationManager_->organizationUUIDs().empty()) reason = "NOT CONFIGURED";
        else if (configurationManager_->isInstructorOnEDU()) reason = "INSTRUCTOR IDENTITY ON SHARED DEVICE";
        else if (!configurationManager_->hasIdentities()) reason = "NO SSL IDENTITY";
        else if (configurationManager_->isSupervised()) reason = "UNKNOWN";
        state.set("Reason", reason);
    }
    state.set("OVKIdleStateKey", false);
    state.set("OVKEventRecordingKey", eventRecorder_ && eventRecorder_->isRecording());
    return state;
}

// MARK: - Task-server delegate: session life

bool PUPDaemon::shouldConnectWithTransport(QNDTaskServer&, QNDTaskSession& session,
                                           const std::shared_ptr<QNDTransport>& transport) {
    if (transport == session.transport()) {
        generalLog().info("TASK SESSION CONNECTING %{public}@", session.description());
        if (sessionsHoldingTransaction_.insert(session.sessionUUID()).second)
            PUPKIPTransaction::sharedTransaction().beginTransaction();
    } else {
        generalLog().info("TASK SESSION RECONNECTING %{public}@ with transport %{public}@", session.description(),
                          transport ? transport->description() : std::string("(null)"));
    }
    return true;
}

void PUPDaemon::recordIdentifier(const QNDTaskSession& session, RKMControlSessionIdentifier identifier) {
    std::erase_if(sessionIdentifiersByTransport_, [](const auto& entry) { return entry.second.transport.expired(); });
    sessionIdentifiersByTransport_[session.transport().get()] = {session.transport(), std::move(identifier)};
}

void PUPDaemon::clientSessionDidConnect(QNDTaskServer&, QNDTaskSession& session) {
    if (isSessionRemote(session)) {
        generalLog().info("TASK SESSION REMOTE CONNECTED %{public}@ %{public}@", session.description(),
                          joinedUUIDs(taskServer_->connectedClientSessions()));
        session.postNotification(OVKLogEventsDidChangeNotificationName);
    } else if (!identifierForSession(session)) {
        std::optional<RKMControlSessionIdentifier> identifier;
        if (const auto* text = session.clientUserInfo().find(OVKTaskClientSessionIdentifierUserInfoKey);
            text && text->asString())
            identifier = RKMControlSessionIdentifier::initWithString(*text->asString());
        if (!identifier) {
            generalLog().info("KIP session provided an invalid session identifier. Defaulting to managed.");
            identifier = RKMControlSessionIdentifier(RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier());
        }
        recordIdentifier(session, *identifier);
    }
    if (auto identifier = identifierForSession(session))
        PUPCourseIdentifierMetadataTracker::sharedTracker().classSessionDidConnectWithCourseIdentifier(identifier->groupIdentifier());
    generalLog().info("TASK SESSION CONNECTED %{public}@", session.description());
    cancelPendingInvalidation(session);
    sessionNotificationsSessionDidConnect(session);
}

void PUPDaemon::clientSessionDidDisconnect(QNDTaskServer&, QNDTaskSession& session) {
    generalLog().info("TASK SESSION DISCONNECTED %{public}@", session.description());
    if (isSessionRemote(session))
        generalLog().info("TASK SESSION REMOTE DISCONNECTED %{public}@ %{public}@", session.description(),
                          joinedUUIDs(taskServer_->connectedClientSessions()));
    cancelPendingInvalidation(session);
    activeCoursesDidChange();
    if (auto identifier = identifierForSession(session))
        PUPCourseIdentifierMetadataTracker::sharedTracker().classSessionDidDisconnectWithCourseIdentifier(identifier->groupIdentifier());
    invalidationTimers_[session.sessionUUID()] = vorn::RunLoop::main().after(
        disconnectedSessionTimeout(),
        [weak = weak_from_this(), target = std::weak_ptr<QNDTaskSession>(session.shared_from_this())] {
            if (auto self = weak.lock()) self->invalidateSession(target);
        });
}

double PUPDaemon::disconnectedSessionTimeout() const {
    return defaults_ ? defaults_->doubleForKey(kPUPDisconnectedSessionTimeoutKey) : 10.0;
}

void PUPDaemon::invalidateSession(const std::weak_ptr<QNDTaskSession>& weakSession) {
    auto session = weakSession.lock();
    if (!session) return;
    invalidationTimers_.erase(session->sessionUUID());
    generalLog().info("TASK SESSION TIMED OUT WHILE DISCONNECTED, INVALIDATING...");
    session->invalidateWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated));
}

void PUPDaemon::cancelPendingInvalidation(const QNDTaskSession& session) {
    if (auto it = invalidationTimers_.find(session.sessionUUID()); it != invalidationTimers_.end()) {
        it->second.cancel();
        invalidationTimers_.erase(it);
    }
}

void PUPDaemon::clientSessionDidInterrupt(QNDTaskServer&, QNDTaskSession& session, const vorn::Error& error) {
    auto identifier = identifierForSession(session);
    if (error.is(QNDErrorDomain, QNDErrorCodeInterrupted)) {
        generalLog().info("TASK SESSION INVALIDATING %{public}@ %{public}@", session.description(), error.description());
        if (identifier) {
            const auto* underlying = error.userInfo.dictionary(vorn::kUnderlyingErrorKey);
            auto cause = underlying ? vorn::Error::fromDictionary(*underlying) : std::nullopt;
            bool rejected = cause && cause->is(OVKErrorDomain, OVKErrorCodeUnrecognized);
            if (rejected) sessionBrowser_->classSessionRejected(*identifier);
            else sessionBrowser_->classSessionInvalidated(*identifier);
        }
        session.invalidateWithError(error);
        return;
    }
    if (isSessionRemote(session))
        generalLog().info("TASK SESSION INTERRUPTION %{public}@ %{public}@", session.description(), error.description());
    if (identifier) {
        generalLog().info("TASK SESSION DISCONNECTING %{public}@", session.description());
        sessionBrowser_->lostConnectionToClassSession(*identifier);
    }
    session.disconnect();
}

void PUPDaemon::withdrawSessionToken(const QNDTaskSession& session) {
    auto it = authenticatedTokenBySession_.find(session.sessionUUID());
    if (it == authenticatedTokenBySession_.end()) return;
    auto token = it->second;
    authenticatedTokenBySession_.erase(it);
    for (const auto& [uuid, other] : authenticatedTokenBySession_)
        if (other == token) return;  // another live session still carries it
    tokenAuthenticator_->deauthenticateToken(token);
    for (const auto& held : tokenAuthenticator_->authenticatedTokens())
        if (auto feature = PUPFeatureToken::initWithString(held); feature && feature->sessionToken() == token)
            tokenAuthenticator_->deauthenticateToken(held);
}

void PUPDaemon::clientSessionDidInvalidate(QNDTaskServer&, QNDTaskSession& session) {
    generalLog().info("TASK SESSION INVALIDATED %{public}@", session.description());
    sessionIdentifiersByTransport_.erase(session.transport().get());
    tokenAuthenticator_->deauthenticateToken(session.sessionUUID().uuidString());
    withdrawSessionToken(session);
    cancelPendingInvalidation(session);
    if (sessionsHoldingTransaction_.erase(session.sessionUUID())) PUPKIPTransaction::sharedTransaction().endTransaction();
    sessionNotificationsSessionDidInvalidate(session);
}

// MARK: - Task-server delegate: requests

std::string PUPDaemon::sessionTokenForSession(const QNDTaskSession& session,
                                              const std::optional<RKMControlSessionIdentifier>& identifier) {
    const auto* client = session.clientUserInfo().find(OVKTaskClientSessionTokenUserInfoKey);
    const std::string* text = client ? client->asString() : nullptr;
    // A client token with the separator could pose as another session's feature token.
    if (text && !text->empty() && text->find('-') == std::string::npos && identifier)
        return identifier->groupIdentifier().stringValue() + "-" + *text;
    return session.sessionUUID().uuidString();
}

std::optional<std::string> PUPDaemon::instructorIdentifierForSession(const QNDTaskSession& session) const {
    std::optional<std::string> reported;
    if (const auto* value = session.clientUserInfo().find(OVKTaskClientInstructorIdentifierUserInfoKey); value && value->asString())
        reported = *value->asString();
    if (auto* remote = dynamic_cast<QNDRemoteTransport*>(session.transport().get())) {
        std::optional<std::string> commonName;
        if (remote->peerCertificate()) commonName = remote->peerCertificate()->commonName;
        return PUPRemoteRequestPolicy::instructorIdentifier(reported, commonName);
    }
    return reported;
}

std::shared_ptr<QNDTaskOperation> PUPDaemon::operationForRequest(QNDTaskServer&, QNDTaskSession& session,
                                                                 const std::shared_ptr<vorn::Coding>& request,
                                                                 std::optional<vorn::Error>& error) {
    auto identifier = identifierForSession(session);
    // Checked before validation, so a remote session learns nothing of what the device serves locally.
    if (request && !isSessionLocal(session)) {
        if (auto refusal = PUPRemoteRequestPolicy::refusalForRemoteRequest(*request, identifier)) {
            generalLog().error("Refusing %{public}@ from remote session %{public}@", *refusal, session.description());
            return nullptr;
        }
    }
    if (request && isRefusedDevicePropertyRequest(session, *request)) {
        generalLog().error("Refusing %{public}@ from a session without device property access", request->className());
        return nullptr;
    }
    if (!PUPPerformRequestOperation::validateRequest(request, error)) return nullptr;
    std::shared_ptr<PUPControlGroupEnrollmentRecord> record;
    if (identifier) record = configurationManager_->enrollmentRecordWithIdentifier(identifier->groupIdentifier());
    auto token = sessionTokenForSession(session, identifier);
    if ((record && record->isManaged()) || configurationManager_->automaticallyJoinClasses()) {
        tokenAuthenticator_->authenticateToken(token);
        authenticatedTokenBySession_[session.sessionUUID()] = token;
    }

    PUPTaskOperationContext::Parameters p;
    p.configurationManager = configurationManager_;
    p.sessionIdentifier = identifier;
    p.isLocalSession = isSessionLocal(session);
    p.enrollmentRecord = record;
    p.instructorIdentifier = instructorIdentifierForSession(session);
    p.tokenAuthenticator = tokenAuthenticator_;
    p.sessionToken = token;
    // A course's log starts when it came in range; a session without a course reads from now.
    if (identifier) p.courseFirstSeenDate = presenceTracker_->firstSeenDateForCourseIdentifier(identifier->groupIdentifier());
    p.dateProvider = dateProvider_;
    const auto& info = session.clientUserInfo();
    p.instructorPlatform = std::uint64_t(std::max<std::int64_t>(0, info.integer(OVKTaskClientInstructorPlatformUserInfoKey)));
    p.instructorOSVersion = info.string(OVKTaskClientInstructorOSVersionUserInfoKey).value_or("");
    p.instructorOrvelleAppVersion = info.string(OVKTaskClientInstructorOrvelleAppVersionUserInfoKey).value_or("");
    p.operationQueue = operationQueue_;
    p.loginStateSource = options_.loginStateSource;
    p.eventLogSource = [weak = weak_from_this()](vorn::Date since) -> vorn::Expected<OVKEventLog> {
        if (auto self = weak.lock()) return self->eventLogSinceDate(since);
        return std::unexpected(PUPSQLiteEventStore::sqliteErrorWithCode(SQLITE_MISUSE, "No event store"));
    };
    p.configurationInterface = std::weak_ptr<OVKPupilDaemonKIPInterface>(std::shared_ptr<OVKPupilDaemonKIPInterface>(shared_from_this(), this));
    p.invitationServices = std::weak_ptr<PUPCourseInvitationServices>(std::shared_ptr<PUPCourseInvitationServices>(shared_from_this(), this));
    p.QMXPrimitives = qmxPrimitives_;
    p.daemon = weak_from_this();
    p.settingsUIVisibilityProvider = settingsUIVisibilityProvider_;
    p.QMXMessageBroadcaster = qmxBroadcaster_;
    auto context = std::make_shared<PUPTaskOperationContext>(std::move(p));
    return std::make_shared<PUPPerformRequestOperation>(request, session.shared_from_this(), std::move(context));
}

void PUPDaemon::enqueueOperation(QNDTaskServer&, QNDTaskSession& session, const std::shared_ptr<QNDOperation>& operation) {
    if (!std::dynamic_pointer_cast<PUPPerformRequestOperation>(operation)) {
        std::string className = operation->name().empty() ? std::string("QNDOperation") : operation->name();
        operation->addTarget(weak_from_this(), [className](QNDOperation& failed) {
            if (auto e = failed.error()) generalLog().error("%{public}@: %{public}@", className, e->description());
        }, QNDOperationEventFailed);
        if (generalLog().isEnabled(vorn::LogLevel::Info))
            generalLog().info("TASK SESSION %{public}@ enqueued operation: %{public}@", session.description(), className);
    }
    subscriptionOperationWasEnqueued(session, operation);
    if (auto screenshot = std::dynamic_pointer_cast<PUPFetchScreenshotOperation>(operation)) {
        screenshot->addTarget(weak_from_this(), [weak = weak_from_this()](QNDOperation& finished) {
            auto& op = static_cast<PUPFetchScreenshotOperation&>(finished);
            vorn::DispatchQueue::main().async([weak, session = op.context()->sessionIdentifier(),
                                               instructor = op.context()->instructor() ? std::optional(op.context()->instructor()->userIdentifier())
                                                                                       : std::nullopt,
                                               error = op.error()] {
                if (auto self = weak.lock()) self->fetchScreenshotOperationDidFinish(session, instructor, error);
            });
        }, QNDOperationEventSucceeded | QNDOperationEventFailed);
    }
    operationQueue_->addOperation(operation);
}
