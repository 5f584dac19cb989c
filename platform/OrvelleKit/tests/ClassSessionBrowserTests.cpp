#include "OrvelleKit/OVKBeacon.h"
#include "OrvelleKit/OVKClassSessionAnnouncer.h"
#include "OrvelleKit/OVKClassSessionBrowser.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKFetchConfigurationTypeRequest.h"
#include "OrvelleKit/OVKFetchConfigurationTypeResultObject.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include "TempRoot.h"

#include "Foundation/TestRunLoop.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDSocketListener.h"
#include "Quendle/QNDTaskServer.h"
#include "Quendle/QNDTaskSession.h"

#include <gtest/gtest.h>

namespace {

const vorn::UUID kOrganization = *vorn::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const RKMControlGroupIdentifier kGroup(kOrganization, 7);
const RKMControlGroupIdentifier kOtherGroup(kOrganization, 8);

// The student daemon's part: answers the browser and serves the requests.
class StudentSide : public OVKClassSessionBrowserDelegate, public QNDTaskServerDelegate {
public:
    std::shared_ptr<OVKIdentity> identity;
    std::vector<std::shared_ptr<OVKCertificate>> anchors;
    std::shared_ptr<QNDTaskServer> server;
    bool autoConnect = true;
    bool retryUntrusted = false;
    std::vector<std::string> events;
    std::vector<RKMControlSessionIdentifier> untrusted;
    std::set<RKMControlSessionIdentifier> inRange;

    std::shared_ptr<OVKIdentity> clientIdentityForGroup(OVKClassSessionBrowser&, const RKMControlGroupIdentifier&) override {
        return identity;
    }
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForGroup(OVKClassSessionBrowser&,
                                                                                   const RKMControlGroupIdentifier&) override {
        return anchors;
    }
    void classSessionDidBecomeConnectable(OVKClassSessionBrowser& browser, const RKMControlSessionIdentifier& id,
                                          unsigned flags) override {
        events.push_back("connectable " + std::to_string(flags));
        if (autoConnect) browser.connectToClassSessionWithIdentifier(id);
    }
    void classSessionDidBecomeNotConnectable(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&, unsigned) override {
        events.push_back("not connectable");
    }
    void didFindClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&,
                             const std::shared_ptr<QNDTransport>& transport) override {
        events.push_back("found");
        if (server) server->connectWithClientTransport(transport);
    }
    void didRemoveClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&) override {
        events.push_back("removed");
    }
    void didUpdateInRangeClassSessions(OVKClassSessionBrowser&, const std::set<RKMControlSessionIdentifier>& s) override {
        inRange = s;
    }
    void encounteredUntrustedClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier& id,
                                          std::function<void(bool)> decide) override {
        untrusted.push_back(id);
        decide(retryUntrusted);
    }
    void didFailWithError(OVKClassSessionBrowser&, const vorn::Error& error) override {
        events.push_back("failed " + std::to_string(error.code));
    }

    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&,
                                                          const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>&) override {
        auto operation = std::make_shared<QNDTaskOperation>(request);
        return operation;
    }
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& operation) override {
        auto result = std::make_shared<OVKFetchConfigurationTypeResultObject>();
        result->setConfigurationType(2);
        operation->endOperationWithResultObject(result);
    }
};

// The instructor's part: a TLS listener, a task-session client per connection and a beacon.
class InstructorSide : public QNDClientSessionDelegate {
public:
    std::shared_ptr<OVKIdentity> identity;
    std::string studentFingerprint;
    std::unique_ptr<QNDSocketListener> listener;
    std::shared_ptr<QNDClientSession> client;
    bool connected = false;

    void listen() {
        auto made = QNDSocketListener::listenOnTCP("127.0.0.1", 0);
        ASSERT_TRUE(made) << made.error().description();
        listener = std::move(*made);
        listener->setAcceptHandler([this](int fd) {
            QNDRemoteTransport::Configuration tls;
            tls.certificatePEM = identity->certificate()->pemRepresentation();
            tls.privateKeyPEM = identity->privateKeyPEM();
            tls.trust = [this](const QNDRemoteTransport::Certificate& peer) { return peer.fingerprint == studentFingerprint; };
            auto transport = QNDRemoteTransport::makeServer(fd, tls);
            ASSERT_TRUE(transport);
            client = QNDClientSession::make({{OVKTaskClientInstructorIdentifierUserInfoKey, "teacher-1"}});
            client->setDelegate(std::static_pointer_cast<QNDClientSessionDelegate>(self.lock()));
            client->setResultClasses(OVKResultObject::registeredClasses());
            client->connect(*transport);
        });
    }
    void clientSessionDidConnect(QNDClientSession&) override { connected = true; }
    std::weak_ptr<InstructorSide> self;
};

class ClassSessionBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto keychain = OVKKeychainProvider::sharedProvider().keychain();
        ASSERT_TRUE(keychain);
        teacherIdentity_ = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("Ms Teacher"));
        studentIdentity_ = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: student"));
        student_ = std::make_shared<StudentSide>();
        student_->identity = studentIdentity_;
        student_->server = QNDTaskServer::make();
        student_->server->setDelegate(student_);
        student_->server->setRequestClasses(OVKRequest::registeredClasses());

        OVKBeaconSettings settings;
        settings.address = "127.0.0.1";
        settings.port = 0;
        browser_ = OVKClassSessionBrowser::make(settings);
        browser_->setDelegate(student_);
        browser_->setOrganizationUUIDs({kOrganization});
        browser_->setEnrolledControlGroupIdentifiers({kGroup});
    }
    void TearDown() override {
        browser_->stopBrowsing();
        student_->server->invalidate();
        if (instructor_ && instructor_->client) instructor_->client->invalidate();
        loop_.runUntilIdle();
    }

    void startInstructor() {
        instructor_ = std::make_shared<InstructorSide>();
        instructor_->self = instructor_;
        instructor_->identity = teacherIdentity_;
        instructor_->studentFingerprint = studentIdentity_->certificate()->fingerprint();
        instructor_->listen();
        ASSERT_TRUE(browser_->startBrowsing());
        OVKBeaconSettings destination;
        destination.address = "127.0.0.1";
        destination.port = browser_->beaconPort();
        announcer_ = std::make_unique<OVKClassSessionAnnouncer>(OVKBeacon::classSession(kGroup, instructor_->listener->port()),
                                                                 destination);
        ASSERT_TRUE(announcer_->start());
    }
    vorn::Data beacon(const RKMControlGroupIdentifier& group, unsigned flags = 0) {
        return OVKBeacon::classSession(group, 4711, flags).encode();
    }

    vorn::TestRunLoop loop_;
    TempRoot root_;
    std::shared_ptr<OVKIdentity> teacherIdentity_, studentIdentity_;
    std::shared_ptr<StudentSide> student_;
    std::shared_ptr<OVKClassSessionBrowser> browser_;
    std::shared_ptr<InstructorSide> instructor_;
    std::unique_ptr<OVKClassSessionAnnouncer> announcer_;
};

TEST_F(ClassSessionBrowserTest, TrustedInstructorIsJoinedOverTLSAndAnswersARequest) {
    student_->anchors = {teacherIdentity_->certificate()};
    startInstructor();
    ASSERT_TRUE(loop_.runUntil([&] { return instructor_->connected; }, 10.0));
    EXPECT_TRUE(browser_->hasConnectionToClassWithIdentifier(kGroup));
    EXPECT_FALSE(browser_->hasConnectionToClassWithIdentifier(kOtherGroup));
    ASSERT_EQ(student_->inRange.size(), 1u);
    EXPECT_EQ(student_->inRange.begin()->leaderIP(), "127.0.0.1");

    auto operation = instructor_->client->enqueuedOperationForRequest(std::make_shared<OVKFetchConfigurationTypeRequest>());
    ASSERT_TRUE(loop_.runUntil([&] { return operation->isFinished(); }, 10.0));
    ASSERT_FALSE(operation->error()) << operation->error()->description();
    auto result = std::dynamic_pointer_cast<OVKFetchConfigurationTypeResultObject>(operation->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->configurationType(), 2u);
    ASSERT_EQ(student_->server->connectedClientSessions().size(), 1u);
    EXPECT_EQ(student_->server->connectedClientSessions()[0]->clientUserInfo().string(OVKTaskClientInstructorIdentifierUserInfoKey),
              "teacher-1");
    EXPECT_TRUE(student_->untrusted.empty());
}

TEST_F(ClassSessionBrowserTest, InstructorOutsideTheAnchorsIsRefusedAndReportedUntrusted) {
    auto other = OVKKeychainProvider::sharedProvider().keychain()->makeIdentityWithConfiguration(OVKIdentityConfiguration("Other"));
    student_->anchors = {(*other)->certificate()};
    startInstructor();
    ASSERT_TRUE(loop_.runUntil([&] { return !student_->untrusted.empty(); }, 10.0));
    EXPECT_EQ(student_->untrusted[0].groupIdentifier(), kGroup);
    loop_.runUntil([&] { return false; }, 0.2);  // let the refused handshake finish on both ends
    EXPECT_FALSE(instructor_->connected);
    EXPECT_TRUE(student_->server->clientSessions().empty());

    // Later beacons do not retry a refused session unless the delegate asked for it.
    std::size_t connects = std::count(student_->events.begin(), student_->events.end(), "connectable 0");
    ASSERT_TRUE(announcer_->announceNow());
    loop_.runUntil([&] { return false; }, 0.2);
    EXPECT_EQ(std::count(student_->events.begin(), student_->events.end(), "connectable 0"), long(connects));
    EXPECT_EQ(student_->untrusted.size(), 1u);
}

TEST_F(ClassSessionBrowserTest, InstructorThatDoesNotAnswerIsReportedAndCanBeJoinedLater) {
    student_->anchors = {teacherIdentity_->certificate()};
    // A port on loopback where nobody listens: the connection is refused.
    auto listener = QNDSocketListener::listenOnTCP("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    std::uint16_t port = (*listener)->port();
    listener->reset();
    browser_->processBeaconDatagram(OVKBeacon::classSession(kGroup, port).encode(), "127.0.0.1");
    ASSERT_TRUE(loop_.runUntil([&] { return student_->events.size() >= 2; }, 10.0));
    EXPECT_EQ(student_->events[0], "connectable 0");
    EXPECT_EQ(student_->events[1].rfind("failed", 0), 0u);
    EXPECT_FALSE(browser_->hasConnectionToClassWithIdentifier(kGroup));
    // The session stays joinable: the owner may try again.
    student_->autoConnect = false;
    browser_->connectToClassSessionWithIdentifier(*student_->inRange.begin());
    ASSERT_TRUE(loop_.runUntil([&] { return student_->events.size() >= 3; }, 10.0));
    EXPECT_EQ(student_->events[2].rfind("failed", 0), 0u);
}

TEST_F(ClassSessionBrowserTest, NoIdentityMeansNoConnectionAndNoAnchorsMeansUntrusted) {
    auto identity = student_->identity;
    student_->identity = nullptr;
    ASSERT_TRUE(browser_->startBrowsing());
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");
    EXPECT_EQ(student_->events, (std::vector<std::string>{"connectable 0", "failed 17"}));
    EXPECT_FALSE(browser_->hasConnectionToClassWithIdentifier(kGroup));

    // With an identity but no anchors nobody can be trusted: reported untrusted without a
    // connection, and tried again when the owner asks.
    browser_->stopBrowsing();
    student_->identity = identity;
    student_->anchors = {};
    student_->events.clear();
    student_->retryUntrusted = true;
    ASSERT_TRUE(browser_->startBrowsing());
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");
    ASSERT_TRUE(loop_.runUntil([&] { return !student_->untrusted.empty(); }, 5.0));
    student_->retryUntrusted = false;  // still no anchors at the second try
    loop_.runUntilIdle();
    ASSERT_EQ(student_->untrusted.size(), 2u);
    EXPECT_EQ(student_->untrusted[0].groupIdentifier(), kGroup);
    EXPECT_FALSE(browser_->hasConnectionToClassWithIdentifier(kGroup));
    EXPECT_EQ(student_->events, (std::vector<std::string>{"connectable 0", "connectable 0"}));  // asked again after the retry
}

TEST_F(ClassSessionBrowserTest, OnlySessionsOfTheGivenOrganizationsAndGroupsAreReported) {
    student_->autoConnect = false;
    const vorn::UUID otherOrganization = *vorn::UUID::fromString("11111111-2222-3333-4444-555555555555");
    struct Case {
        RKMControlGroupIdentifier group;
        bool allowUnenrolled;
        bool reported;
    };
    const Case cases[] = {
        {kGroup, false, true},
        {kOtherGroup, false, false},
        {kOtherGroup, true, true},
        {RKMControlGroupIdentifier(otherOrganization, 7), true, false},
    };
    for (const auto& c : cases) {
        student_->events.clear();
        browser_->setAllowUnenrolledSessions(c.allowUnenrolled);
        browser_->processBeaconDatagram(beacon(c.group), "127.0.0.1");
        EXPECT_EQ(!student_->events.empty(), c.reported) << c.group.stringValue();
        browser_->stopBrowsing();  // forget what was found
        ASSERT_TRUE(browser_->startBrowsing());
    }
    // Malformed datagrams are ignored.
    student_->events.clear();
    const vorn::Data junk[] = {{}, {1, 2, 3}, vorn::Data(600, 0), OVKBeacon::invitation(1).encode()};
    for (const auto& datagram : junk) browser_->processBeaconDatagram(datagram, "127.0.0.1");
    browser_->processBeaconDatagram(beacon(kGroup), "not an address");
    EXPECT_TRUE(student_->events.empty());
}

TEST_F(ClassSessionBrowserTest, SessionGoesWhenItsBeaconStopsUnlessAnAssertionHoldsIt) {
    student_->autoConnect = false;
    browser_->processBeaconDatagram(beacon(kGroup, OVKClassSessionFlagIdle), "127.0.0.1");
    ASSERT_EQ(student_->events, std::vector<std::string>{"connectable 2"});
    auto identifier = *student_->inRange.begin();

    loop_.advanceBy(9.0);
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");  // flags changed: reported again
    EXPECT_EQ(student_->events.back(), "connectable 0");
    loop_.advanceBy(9.0);
    EXPECT_EQ(student_->inRange.size(), 1u);  // the second beacon kept it
    loop_.advanceBy(1.5);
    EXPECT_TRUE(student_->inRange.empty());
    EXPECT_EQ(student_->events.back(), "removed");

    // An assertion keeps a session in range without beacons, until released.
    student_->events.clear();
    browser_->acquireConnectWithoutBeaconAssertionForSessionIdentifier(identifier);
    EXPECT_EQ(student_->events, std::vector<std::string>{"connectable 0"});
    loop_.advanceBy(60.0);
    EXPECT_EQ(student_->inRange, std::set<RKMControlSessionIdentifier>{identifier});
    browser_->releaseConnectWithoutBeaconAssertionForSessionIdentifier(identifier);
    loop_.advanceBy(10.5);
    EXPECT_TRUE(student_->inRange.empty());
}

TEST_F(ClassSessionBrowserTest, UnjoinedSessionIsOfferedAgainWithEachBeaconUntilRejected) {
    student_->autoConnect = false;
    auto connectables = [&] { return std::count(student_->events.begin(), student_->events.end(), "connectable 0"); };
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");
    EXPECT_EQ(connectables(), 2);  // the owner may join later (an activity assertion came)
    auto identifier = *student_->inRange.begin();
    browser_->classSessionRejected(identifier);
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");
    EXPECT_EQ(connectables(), 2);
    // Once its beacon was gone, a rejected session that comes back is new again.
    loop_.advanceBy(10.5);
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");
    EXPECT_EQ(connectables(), 3);
    browser_->classSessionInvalidated(identifier);
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");
    EXPECT_EQ(connectables(), 4);
}

TEST_F(ClassSessionBrowserTest, SessionsOfAGroupNoLongerEnrolledAreRemoved) {
    student_->autoConnect = false;
    browser_->processBeaconDatagram(beacon(kGroup), "127.0.0.1");
    ASSERT_EQ(student_->inRange.size(), 1u);
    browser_->setEnrolledControlGroupIdentifiers({});
    EXPECT_TRUE(student_->inRange.empty());
    EXPECT_EQ(student_->events.back(), "removed");
}

// The invitation manager's part: an identity per endpoint and the transports it is given.
class InvitationSide : public OVKInvitationSessionBrowserDelegate {
public:
    std::shared_ptr<OVKIdentity> identity;
    std::vector<std::string> events;
    std::shared_ptr<QNDTaskServer> server;
    std::shared_ptr<OVKIdentity> needsClientIdentityForEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint& e) override {
        events.push_back("identity " + e.stringValue());
        return identity;
    }
    void didFindInvitationSessionWithEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint& e,
                                              const std::shared_ptr<QNDTransport>& transport) override {
        events.push_back("found " + e.stringValue());
        if (server) server->connectWithClientTransport(transport);
    }
    void didRemoveInvitationSessionWithEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint& e) override {
        events.push_back("removed " + e.stringValue());
    }
};

TEST_F(ClassSessionBrowserTest, InvitationSessionsAreJoinedOnlyWhenAllowedAndWithoutAnchors) {
    auto invitations = std::make_shared<InvitationSide>();
    invitations->identity = studentIdentity_;
    invitations->server = QNDTaskServer::make();
    invitations->server->setDelegate(student_);
    browser_->setInvitationSessionDelegate(invitations);
    instructor_ = std::make_shared<InstructorSide>();
    instructor_->self = instructor_;
    instructor_->identity = teacherIdentity_;  // a teacher no anchor of the student names
    instructor_->studentFingerprint = studentIdentity_->certificate()->fingerprint();
    instructor_->listen();
    const auto endpoint = *OVKRemoteEndpoint::make("127.0.0.1", instructor_->listener->port());
    auto beacon = OVKBeacon::invitation(endpoint.port()).encode();

    browser_->processBeaconDatagram(beacon, "127.0.0.1");  // not allowed yet
    EXPECT_TRUE(invitations->events.empty());

    browser_->setAllowInvitationSessions(true);
    browser_->processBeaconDatagram(beacon, "127.0.0.1");
    browser_->processBeaconDatagram(beacon, "127.0.0.1");  // connecting already: nothing new
    ASSERT_TRUE(loop_.runUntil([&] { return invitations->events.size() >= 2; }, 10.0));
    browser_->processBeaconDatagram(beacon, "127.0.0.1");  // connected: nothing new either
    EXPECT_EQ(invitations->events,
              (std::vector<std::string>{"identity " + endpoint.stringValue(), "found " + endpoint.stringValue()}));
    ASSERT_TRUE(loop_.runUntil([&] { return instructor_->connected; }, 10.0));
    EXPECT_EQ(invitations->server->connectedClientSessions().size(), 1u);
    EXPECT_TRUE(student_->server->clientSessions().empty());  // never the course server

    // An assertion keeps the session past its beacon; without one it goes.
    browser_->acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(endpoint);
    loop_.advanceBy(30.0);
    EXPECT_EQ(invitations->events.size(), 2u);
    browser_->releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(endpoint);
    loop_.advanceBy(10.5);
    EXPECT_EQ(invitations->events.back(), "removed " + endpoint.stringValue());
    invitations->server->invalidate();
}

TEST(OVKBeacon, RoundTripsAndRefusesWhatIsNotABeacon) {
    auto session = OVKBeacon::decode(OVKBeacon::classSession(kGroup, 4711, 2).encode());
    ASSERT_TRUE(session);
    EXPECT_EQ(session->kind(), OVKBeacon::Kind::ClassSession);
    EXPECT_EQ(session->groupIdentifier(), kGroup);
    EXPECT_EQ(session->port(), 4711);
    EXPECT_EQ(session->flags(), 2u);
    auto invitation = OVKBeacon::decode(OVKBeacon::invitation(99).encode());
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->kind(), OVKBeacon::Kind::Invitation);
    EXPECT_FALSE(invitation->groupIdentifier());

    auto encode = [](vorn::Dictionary d) { return *vorn::PropertyList::encode(vorn::Value(std::move(d))); };
    const vorn::Dictionary valid = {{"OVKBeacon", 1}, {"Kind", "ClassSession"}, {"Port", 1},
                                    {"OrganizationUUID", kOrganization.uuidString()}, {"GroupID", 7}};
    ASSERT_TRUE(OVKBeacon::decode(encode(valid)));
    struct Case {
        const char* key;
        vorn::Value value;
    };
    const Case bad[] = {{"OVKBeacon", 2},          {"Kind", "Other"},        {"Port", 0},      {"Port", 70000},
                        {"Port", "1"},             {"OrganizationUUID", "x"}, {"GroupID", -1}, {"GroupID", 65536},
                        {"Flags", -1},             {"GroupID", 1.5}};
    for (const auto& c : bad) {
        vorn::Dictionary d = valid;
        d.set(c.key, c.value);
        EXPECT_FALSE(OVKBeacon::decode(encode(d))) << c.key << " " << c.value.description();
    }
}

}  // namespace
