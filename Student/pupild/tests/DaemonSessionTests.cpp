// The daemon as task-server delegate: configuration notices, disconnect
// timeouts, interruptions, the browser rule, and what remote sessions may ask.
#include "DaemonTestSupport.h"
#include "OVKConfigurationRequestsStandIn.h"
#include "PUPRemoteRequestPolicy.h"

#include "OrvelleKit/OVKDumpRSVCredentialsRequest.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "PUPFeatureToken.h"
#include "PUPKIPTransaction.h"
#include "PUPTaskOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "KIP/KIPError.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDQueueFunctions.h"

namespace {

using puptest::DaemonFixture;

// A request naming a course.
class OVKProbeCourseRequest final : public OVKRequest {
    OVK_CODING_FIELDS(OVKProbeCourseRequest, (std::string, courseIdentifier, setCourseIdentifier))
};
OVK_REGISTER_REQUEST(OVKProbeCourseRequest)

// Serves the probe and keeps the context it was given.
std::shared_ptr<PUPTaskOperationContext> lastContext;
class PUPProbeOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>&, std::optional<vorn::Error>&) { return true; }

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>&) override {
        lastContext = context();
        endOperationWithResultObject();
    }
};
[[maybe_unused]] const bool registeredProbes =
    PUPTaskOperationRegistry::registerClass<PUPProbeOperation>("PUPProbeCourseOperation");

// A request whose operation reports progress 3 of 10 twice and then waits until it is cancelled.
class OVKProbeLongRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKProbeLongRequest)
};
OVK_REGISTER_REQUEST(OVKProbeLongRequest)
class PUPProbeLongOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>&, std::optional<vorn::Error>&) { return true; }
    void cancel() override {
        PUPTaskOperation::cancel();
        qnd_performBlockOnMainRunLoop([self = std::static_pointer_cast<PUPProbeLongOperation>(shared_from_this())] {
            if (self->isExecuting()) self->endOperationWithError(OVKErrorWithCodeAndUserInfo(77));
        });
    }

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>&) override {
        for (int i = 0; i < 2; ++i) {
            setTotalUnitCount(10);
            setCompletedUnitCount(3);
        }
    }
};
[[maybe_unused]] const bool registeredLong = PUPTaskOperationRegistry::registerClass<PUPProbeLongOperation>("PUPProbeLongOperation");

const RKMControlGroupIdentifier kCourse(*vorn::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), 42);
const RKMControlGroupIdentifier kOtherCourse(*vorn::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), 43);

std::size_t countOf(const std::vector<std::string>& names, const std::string& name) {
    return std::count(names.begin(), names.end(), name);
}

TEST_F(DaemonFixture, ConfigurationNotice_BurstGivesEveryLocalSessionEachNoticeAndOneSystemPost) {
    auto first = connectLocal();
    auto second = connectLocal();
    auto remote = connectRemote();
    for (int i = 0; i < 3; ++i) {
        if (i) loop.advanceBy(0.3);
        configuration->updateEffectiveConfiguration();
    }
    ASSERT_TRUE(pumpUntil([&] {
        return first->recorder->count(kPUPConfigurationDidChangeNotificationName) == 3 &&
               second->recorder->count(kPUPConfigurationDidChangeNotificationName) == 3;
    }));
    EXPECT_EQ(countOf(systemPosts, kPUPConfigurationDidChangeNotificationName), 0u);
    loop.advanceBy(0.99);
    EXPECT_EQ(countOf(systemPosts, kPUPConfigurationDidChangeNotificationName), 0u);
    loop.advanceBy(0.02);
    EXPECT_EQ(countOf(systemPosts, kPUPConfigurationDidChangeNotificationName), 1u);
    loop.advanceBy(5);
    EXPECT_EQ(countOf(systemPosts, kPUPConfigurationDidChangeNotificationName), 1u);
    // The remote session got its own notices (the log-events one at connect) but never this one.
    send(*remote, std::make_shared<OVKEmptyRequest>());
    EXPECT_EQ(remote->recorder->count(kPUPConfigurationDidChangeNotificationName), 0u);
    EXPECT_EQ(remote->recorder->count(OVKLogEventsDidChangeNotificationName), 1u);
}

TEST_F(DaemonFixture, DisconnectedSession_KeepsItsStateWithinTheTimeoutAndIsInvalidatedAfterIt) {
    auto client = connectLocal();
    auto session = serverSessionOf(*client);
    ASSERT_TRUE(session);
    cut(*client);
    ASSERT_TRUE(pumpUntil([&] { return session->state() == QNDTaskSession::State::Disconnected; }));
    loop.advanceBy(9.9);
    reconnectLocal(*client);
    EXPECT_EQ(serverSessionOf(*client), session);
    loop.advanceBy(20);
    EXPECT_TRUE(session->isConnected());
    EXPECT_FALSE(send(*client, std::make_shared<OVKEmptyRequest>())->error());

    cut(*client);
    ASSERT_TRUE(pumpUntil([&] { return session->state() == QNDTaskSession::State::Disconnected; }));
    loop.advanceBy(10.01);
    EXPECT_EQ(session->state(), QNDTaskSession::State::Invalidated);
    client->session->connect(QNDKIPTransport::connectToService(kPUPDaemonServiceName));
    ASSERT_TRUE(pumpUntil([&] { return client->recorder->invalidation.has_value(); }));
    EXPECT_TRUE(client->recorder->invalidation->is(QNDErrorDomain, QNDErrorCodeSessionInvalidated));
}

TEST_F(DaemonFixture, DisconnectTimeoutComesFromTheDefaults) {
    daemon.reset();
    PUPDaemon::Options options;
    options.configurationManager = configuration;
    auto defaults = *vorn::UserDefaults::make("com.quorvin.pupild", root + "/prefs2");
    defaults->setObject(vorn::Value(2.5), kPUPDisconnectedSessionTimeoutKey);
    options.defaults = defaults;
    daemon = PUPDaemon::make(std::move(options));
    ASSERT_EQ(daemon->resumeListener(), std::nullopt);
    auto quick = connectLocal();
    auto quickSession = serverSessionOf(*quick);
    cut(*quick);
    ASSERT_TRUE(pumpUntil([&] { return quickSession->state() == QNDTaskSession::State::Disconnected; }));
    loop.advanceBy(2.4);
    EXPECT_EQ(quickSession->state(), QNDTaskSession::State::Disconnected);
    loop.advanceBy(0.2);
    EXPECT_EQ(quickSession->state(), QNDTaskSession::State::Invalidated);
}

TEST_F(DaemonFixture, InterruptionEndsOrSuspendsTheSessionByItsError) {
    struct Case {
        const char* name;
        vorn::Error error;
        QNDTaskSession::State state;
    };
    const Case cases[] = {
        {"client ended it", QNDErrorWithCodeAndUserInfo(QNDErrorCodeInterrupted), QNDTaskSession::State::Invalidated},
        {"rejected by the browser", QNDErrorWithCodeAndUserInfo(QNDErrorCodeInterrupted,
             {{vorn::kUnderlyingErrorKey, OVKErrorWithCodeAndUserInfo(202).toDictionary()}}),
         QNDTaskSession::State::Invalidated},
        {"connection lost", QNDErrorWithCodeAndUserInfo(QNDErrorCodeConnectionLost), QNDTaskSession::State::Disconnected},
        {"malformed message", QNDErrorWithCodeAndUserInfo(QNDErrorCodeMessageInvalid), QNDTaskSession::State::Disconnected},
        {"other domain", OVKErrorWithCodeAndUserInfo(503), QNDTaskSession::State::Disconnected},
    };
    for (const auto& c : cases) {
        auto client = connectLocal();
        auto session = serverSessionOf(*client);
        ASSERT_TRUE(session) << c.name;
        daemon->clientSessionDidInterrupt(*daemon->taskServer(), *session, c.error);
        EXPECT_EQ(session->state(), c.state) << c.name;
        loop.advanceBy(11);
        EXPECT_EQ(session->state(), QNDTaskSession::State::Invalidated) << c.name;
    }
}

TEST_F(DaemonFixture, EverySessionHoldsOneTransactionUntilItIsInvalidated) {
    auto start = PUPKIPTransaction::sharedTransaction().transactionCount();
    auto first = connectLocal();
    auto second = connectRemote();
    EXPECT_EQ(PUPKIPTransaction::sharedTransaction().transactionCount(), start + 2);
    serverSessionOf(*first)->invalidateWithError(std::nullopt);
    EXPECT_EQ(PUPKIPTransaction::sharedTransaction().transactionCount(), start + 1);
}

TEST(SessionBrowserRule, RunsOnlyWithIdentitiesAndSomethingToJoin) {
    using In = PUPDaemon::BrowserInputs;
    struct Case {
        const char* name;
        In in;
        bool runs;
    };
    auto with = [](auto change) {
        In in;
        in.hasIdentities = true;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"nothing configured", with([](In&) {}), false},
        {"supervised organisation", with([](In& i) { i.organizationCount = 1; i.isSupervised = true; }), true},
        {"unsupervised organisation", with([](In& i) { i.organizationCount = 1; }), false},
        {"supervised without organisation", with([](In& i) { i.isSupervised = true; }), false},
        {"school roster", with([](In& i) { i.isRSV = true; }), true},
        {"ad hoc", with([](In& i) { i.isAdHoc = true; }), true},
        {"disabled while invitations are browsed", with([](In& i) { i.invitationBrowseCount = 1; i.isDisabled = true; }), true},
        {"browsing invitations, not disabled", with([](In& i) { i.invitationBrowseCount = 1; }), false},
        {"accepted invitation", with([](In& i) { i.acceptedInvitationCount = 1; }), true},
        {"no identities", with([](In& i) { i.hasIdentities = false; i.isAdHoc = true; }), false},
        {"instructor identity on a shared device",
         with([](In& i) { i.isInstructorOnEDU = true; i.organizationCount = 1; i.isSupervised = true; }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(PUPDaemon::sessionBrowserShouldRun(c.in), c.runs) << c.name;
}

TEST_F(DaemonFixture, RemoteSessionIsRefusedLocalOnlyRequestsAndOtherCourses) {
    storeManagedCourses({kCourse});
    auto local = connectLocal();
    auto remote = std::make_shared<puptest::Client>();
    {
        // A class session found by the browser, for kCourse.
        auto student = qndtest::makeTestIdentity("student");
        auto teacher = qndtest::makeTestIdentity("Ms Smith");
        auto trustAll = [](const QNDRemoteTransport::Certificate&) { return true; };
        auto [c, s] = socketPair();
        auto serverEnd = QNDRemoteTransport::makeServer(s, {student.certificatePEM, student.privateKeyPEM, {}, trustAll});
        auto clientEnd = QNDRemoteTransport::makeClient(c, {teacher.certificatePEM, teacher.privateKeyPEM, {}, trustAll});
        daemon->browserDidFindClassSession(RKMControlSessionIdentifier(kCourse), *serverEnd);
        remote->session = QNDClientSession::make();
        remote->session->setDelegate(remote->recorder);
        remote->session->connect(*clientEnd);
        ASSERT_TRUE(pumpUntil([&] { return remote->session->isConnected(); }));
    }
    auto courseRequest = [](const RKMControlGroupIdentifier& group) {
        auto request = std::make_shared<OVKProbeCourseRequest>();
        request->setCourseIdentifier(group.stringValue());
        return request;
    };
    auto unserved = [](const std::shared_ptr<QNDOperation>& op) {
        return op->error() && op->error()->is(QNDErrorDomain, QNDErrorCodeNoOperation);
    };
    EXPECT_TRUE(unserved(send(*remote, std::make_shared<OVKDumpRSVCredentialsRequest>())));
    EXPECT_TRUE(unserved(send(*remote, std::make_shared<OVKFetchCoursesRequest>())));  // the other courses are not its business
    local->session->setResultClasses(vorn::CodingClasses()
                                         .add<OVKFetchCoursesResultObject>()
                                         .add<OVKCourse>()
                                         .add<OVKUser>()
                                         .add<OVKDumpRSVCredentialsResultObject>());
    auto listed = send(*local, std::make_shared<OVKFetchCoursesRequest>());
    EXPECT_FALSE(listed->error()) << listed->error()->description();
    EXPECT_FALSE(send(*local, std::make_shared<OVKDumpRSVCredentialsRequest>())->error());
    EXPECT_TRUE(unserved(send(*remote, courseRequest(kOtherCourse))));
    EXPECT_FALSE(send(*remote, courseRequest(kCourse))->error());
    EXPECT_FALSE(send(*local, courseRequest(kOtherCourse))->error());
    remote->session->invalidate();
}

TEST_F(DaemonFixture, ProgressIsMirroredOnceAndCancellationEndsWithTheOperationsOwnError) {
    auto client = connectLocal();
    auto operation = client->session->enqueuedOperationForRequest(std::make_shared<OVKProbeLongRequest>());
    int progressEvents = 0;
    auto owner = std::make_shared<int>(0);
    operation->addTarget(owner, [&](QNDOperation&) { ++progressEvents; }, QNDOperationEventProgress);
    ASSERT_TRUE(pumpUntil([&] { return operation->completedUnitCount() == 3 && operation->totalUnitCount() == 10; }));
    send(*client, std::make_shared<OVKEmptyRequest>());  // the session is in order: any further report came first
    EXPECT_EQ(progressEvents, 2);                // the total once, the completed count once
    EXPECT_FALSE(operation->isEnded());
    operation->cancel();
    ASSERT_TRUE(pumpUntil([&] { return operation->isEnded(); }));
    EXPECT_EQ(operation->error(), OVKErrorWithCodeAndUserInfo(77));
}

TEST_F(DaemonFixture, RestrictionChangeIsAnnouncedLikeAConfigurationChange) {
    auto client = connectLocal();
    daemon->restrictionsDidChange();
    ASSERT_TRUE(pumpUntil([&] {
        return client->recorder->count(kPUPConfigurationDidChangeNotificationName) == 1 &&
               client->recorder->count(OVKStudentPermissionsDidChangeNotificationName) == 1;
    }));
    loop.advanceBy(1.0);
    EXPECT_EQ(countOf(systemPosts, kPUPConfigurationDidChangeNotificationName), 1u);
}

TEST_F(DaemonFixture, ConfigurationClientGetsTheInterfaceAndOthersAreRefused) {
    struct Case {
        const char* name;
        vorn::Dictionary rights;
        std::optional<std::int64_t> code;  // of the call's error; none: answered
    };
    const Case cases[] = {
        // admitted: the interface answers
        {"configuration", {{kPUPConfigurationEntitlement, true}}, std::nullopt},
        {"configuration false", {{kPUPConfigurationEntitlement, false}}, vorn::kKIPErrorConnectionInvalid},
        {"nothing", {}, vorn::kKIPErrorConnectionInvalid},
    };
    for (const auto& c : cases) {
        grantAccessToThisProcess(c.rights);
        auto connection = vorn::KIPConnection::make(kPUPDaemonServiceName);
        connection->resume();
        std::optional<vorn::Expected<vorn::Dictionary>> reply;
        connection->call("fetchConfigurationType", {}, [&](vorn::Expected<vorn::Dictionary> r) { reply = std::move(r); });
        ASSERT_TRUE(pumpUntil([&] { return reply.has_value(); })) << c.name;
        if (!c.code) {
            ASSERT_TRUE(*reply) << c.name << ": " << reply->error().description();
            EXPECT_EQ((*reply)->integer("configurationType"), std::int64_t(configuration->configurationType())) << c.name;
            connection->invalidate();
            continue;
        }
        ASSERT_FALSE(*reply) << c.name;
        EXPECT_TRUE(reply->error().is(vorn::kKIPErrorDomain, *c.code)) << c.name << ": " << reply->error().description();
        connection->invalidate();
    }
    EXPECT_TRUE(daemon->taskServer()->clientSessions().empty());
}

TEST(LocalOnlyRequests, TableNamesTheDevicesOwnRequests) {
    EXPECT_TRUE(PUPRemoteRequestPolicy::isLocalOnlyRequestClassName("OVKSetAdHocConfigurationRequest"));
    EXPECT_TRUE(PUPRemoteRequestPolicy::isLocalOnlyRequestClassName("OVKFetchPupilDaemonStateRequest"));
    EXPECT_TRUE(PUPRemoteRequestPolicy::isLocalOnlyRequestClassName("OVKSendQMXMessageRequest"));
    EXPECT_TRUE(PUPRemoteRequestPolicy::isLocalOnlyRequestClassName("OVKFetchCoursesRequest"));
    EXPECT_FALSE(PUPRemoteRequestPolicy::isLocalOnlyRequestClassName("RKMOpenURLRequest"));
    EXPECT_FALSE(PUPRemoteRequestPolicy::isLocalOnlyRequestClassName("OVKEmptyRequest"));
    // The settings pane's enrollment choices stay on the device; a teacher may end its own course
    // (the course rule holds it to that one) and read the student's next, public, certificate.
    for (const char* local : {"OVKJoinControlGroupRequest", "OVKLeaveControlGroupsRequest",
                              "OVKSetRequestingUnenrollmentFromControlGroupRequest",
                              "OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest", "OVKGenerateIdentityRequest",
                              "OVKFetchIdentitiesRequest", "OVKFetchMDMIdentityRequest"})
        EXPECT_TRUE(PUPRemoteRequestPolicy::isLocalOnlyRequestClassName(local)) << local;
    for (const char* remote : {"OVKLeaveControlGroupRequest", "RKMLeaveControlGroupRequest",
                               "OVKFetchStagedAdHocIdentityCertificateRequest"})
        EXPECT_FALSE(PUPRemoteRequestPolicy::isLocalOnlyRequestClassName(remote)) << remote;
}

TEST_F(DaemonFixture, SessionTokenIsWithdrawnWithItsFeatureTokensWhenTheSessionEnds) {
    storeManagedCourses({kCourse}, {"t1", "t2"});
    auto& tokens = *daemon->tokenAuthenticator();

    struct Case {
        const char* name;
        const char* clientToken;
        bool groupToken;  // else the session UUID
        const char* claimedInstructor;
        bool believed;  // the certificate names the claimed instructor
    };
    const Case cases[] = {
        {"client token", "abc", true, "t1", true},
        {"no client token", "", false, "t1", true},
        {"client token with the separator", "x-Screen", false, "t1", true},
        {"another course teacher's identifier", "abc", true, "t2", false},
        {"an identifier the certificate only begins with", "abc", true, "t", false},
    };
    for (const auto& c : cases) {
        vorn::Dictionary info{{OVKTaskClientInstructorIdentifierUserInfoKey, c.claimedInstructor}};
        if (*c.clientToken) info.set(OVKTaskClientSessionTokenUserInfoKey, c.clientToken);
        auto remote = std::make_shared<puptest::Client>();
        auto student = qndtest::makeTestIdentity("student");
        auto teacher = qndtest::makeTestIdentity("leader: t1 " + vorn::UUID::random().uuidString());
        auto trustAll = [](const QNDRemoteTransport::Certificate&) { return true; };
        auto [cfd, sfd] = socketPair();
        auto serverEnd = QNDRemoteTransport::makeServer(sfd, {student.certificatePEM, student.privateKeyPEM, {}, trustAll});
        auto clientEnd = QNDRemoteTransport::makeClient(cfd, {teacher.certificatePEM, teacher.privateKeyPEM, {}, trustAll});
        daemon->browserDidFindClassSession(RKMControlSessionIdentifier(kCourse), *serverEnd);
        remote->session = QNDClientSession::make(info);
        remote->session->setDelegate(remote->recorder);
        remote->session->connect(*clientEnd);
        ASSERT_TRUE(pumpUntil([&] { return remote->session->isConnected(); })) << c.name;

        lastContext.reset();
        EXPECT_FALSE(send(*remote, std::make_shared<OVKProbeCourseRequest>())->error()) << c.name;
        ASSERT_TRUE(lastContext) << c.name;
        auto expected = c.groupToken ? kCourse.stringValue() + "-" + c.clientToken : remote->session->sessionUUID()->uuidString();
        EXPECT_EQ(lastContext->sessionToken(), expected) << c.name;
        if (c.believed) {
            ASSERT_TRUE(lastContext->instructor()) << c.name;
            EXPECT_EQ(lastContext->instructor()->userIdentifier(), c.claimedInstructor) << c.name;
        } else {
            EXPECT_FALSE(lastContext->instructor()) << c.name;
        }
        EXPECT_TRUE(tokens.isTokenAuthenticated(expected)) << c.name;
        auto feature = PUPFeatureToken(expected, "ScreenObservation").stringValue();
        tokens.authenticateToken(feature);

        serverSessionOf(*remote)->invalidateWithError(std::nullopt);
        EXPECT_FALSE(tokens.isTokenAuthenticated(expected)) << c.name;
        EXPECT_FALSE(tokens.isTokenAuthenticated(feature)) << c.name;
        remote->session->invalidate();
        loop.runUntilIdle();
    }
}

TEST_F(DaemonFixture, StateDumpOfAManagedDaemonThatDoesNotBrowse) {
    storeManagedCourses({kCourse});
    auto state = daemon->stateDictionary();
    EXPECT_EQ(state.string("Configuration"), "MANAGED");
    EXPECT_EQ(state.string("Browser"), "OFF");
    EXPECT_EQ(state.string("Reason"), "NO SSL IDENTITY");
}

TEST_F(DaemonFixture, StateDumpGivesUnknownUntilTheBrowserRunsAndThenCopiesItsState) {
    const RKMControlGroupIdentifier course(vorn::UUID::random(), 5);
    ASSERT_TRUE(configuration->setAdHocEnrollmentRecordDictionariesByGroupIdentifier(
        {{course.stringValue(), vorn::Value(vorn::Dictionary{{"GroupIdentifier", course.stringValue()},
                                                             {"GroupDisplayName", "Art"},
                                                             {"AnchorCertificatePersistentIDs", vorn::Array{}}})}}));
    cloud->setSupervised(true);
    ASSERT_TRUE(configuration->setAdHocConfiguration({{kOVKAdHocConfigurationEnabledKey, true}}));
    ASSERT_TRUE(configuration->isAdHoc());
    auto state = daemon->stateDictionary();  // the browser follows 1.0 s later
    EXPECT_EQ(state.string("Browser"), "OFF");
    EXPECT_EQ(state.string("Reason"), "UNKNOWN");

    loop.advanceBy(1.1);
    state = daemon->stateDictionary();
    EXPECT_EQ(state.string("Browser"), "ON");
    EXPECT_FALSE(state.contains("Reason"));
    EXPECT_GT(state.integer("BrowserBeaconPort"), 0);
    EXPECT_EQ(state.integer("BrowserOrganizationCount"), 1);
}

TEST_F(DaemonFixture, NextLoginStateFollowsTheDevicesLoginState) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 2}, {1, 0}, {2, 3}, {3, 1}, {7, 1}};
    for (auto [now, next] : cases) {
        PUPDaemon::Options options;
        options.configurationManager = configuration;
        options.defaults = *vorn::UserDefaults::make("com.quorvin.pupild", root + "/prefs");
        options.postSystemNotification = [](const std::string&) {};
        options.loginStateSource = [now] { return now; };
        EXPECT_EQ(PUPDaemon::make(std::move(options))->nextLoginState(), next) << now;
    }
}

}  // namespace

namespace {

TEST(ListenerGate, AdmitsByEntitlementWithTheAccessEntitlementWinning) {
    using A = PUPDaemon::Admission;
    struct Case {
        const char* name;
        vorn::Dictionary entitlements;
        A admission;
    };
    const Case cases[] = {
        {"none", {}, A::Refused},
        {"access", {{kPUPAccessEntitlement, true}}, A::TaskSession},
        {"configuration", {{kPUPConfigurationEntitlement, true}}, A::ConfigurationInterface},
        {"both", {{kPUPAccessEntitlement, true}, {kPUPConfigurationEntitlement, true}}, A::TaskSession},
        {"configuration false", {{kPUPConfigurationEntitlement, false}}, A::Refused},
        {"access false, configuration true", {{kPUPAccessEntitlement, false}, {kPUPConfigurationEntitlement, true}},
         A::ConfigurationInterface},
        {"access as a number", {{kPUPAccessEntitlement, std::int64_t(1)}}, A::Refused},
        {"access as a string", {{kPUPAccessEntitlement, "true"}}, A::Refused},
        {"another right", {{"com.quorvin.pupild.device-property-access", true}}, A::Refused},
    };
    for (const auto& c : cases) EXPECT_EQ(PUPDaemon::admissionForEntitlements(c.entitlements), c.admission) << c.name;
}

}  // namespace
