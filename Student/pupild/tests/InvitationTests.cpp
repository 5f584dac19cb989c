// Invitations: the invitation session manager with real sessions over TLS on
// socket pairs, the invite operation's verdicts, the local clients' accept,
// browse, fetch and assertion operations against a fake daemon, and the
// configuration-type gate. Everything on the manual clock.
#include "DaemonTestSupport.h"
#include "JoiningTestSupport.h"

#include "PUPAcceptCourseInvitationOperation.h"
#include "PUPBrowseForCourseInvitationsOperation.h"
#include "PUPConfigurationManagerTypeProvider.h"
#include "PUPConfigurationTypeCheckingCourseInvitationBrowser.h"
#include "PUPConnectWithoutBeaconAssertionOperation.h"
#include "PUPFetchCourseInvitationsOperation.h"
#include "PUPInvitationSessionManager.h"
#include "PUPRollingCourseIdentitySet.h"
#include "PUPShowUserNotificationOperation.h"

#include "Foundation/NotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKAcceptCourseInvitationRequest.h"
#include "OrvelleKit/OVKConnectWithoutBeaconAssertionRequest.h"
#include "OrvelleKit/OVKCourseInvitationRequests.h"
#include "OrvelleKit/OVKInviteToCourseRequest.h"
#include "OrvelleKit/OVKUsageStatistics.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDRemoteTransport.h"
#include "Quendle/QNDTaskSession.h"
#include "SystemAlerts/RecordingAlertService.h"

#include "../../../platform/Quendle/tests/TestIdentity.h"

#include <sys/socket.h>

#include <filesystem>
#include <fstream>

namespace puptest {
namespace {

const vorn::UUID kInvitingOrganization = *vorn::UUID::fromString("5B2A7C11-3D4E-4F60-8A1B-2C3D4E5F6A7B");
const RKMControlGroupIdentifier kCourse(kInvitingOrganization, 3);
const RKMControlGroupIdentifier kOtherCourse(kInvitingOrganization, 4);
const OVKRemoteEndpoint kTeacher = *OVKRemoteEndpoint::make("127.0.0.1", 4711);

// Every in-process invitation notification, in order.
struct InvitationNotices {
    std::vector<vorn::Notification> seen;
    std::vector<vorn::NotificationCenter::ObserverToken> tokens;
    InvitationNotices() {
        for (const char* name : {OVKCourseInvitationsUpdatedNotificationName, OVKCourseInvitationDidSucceedNotificationName,
                                 OVKCourseInvitationDidFailNotificationName})
            tokens.push_back(vorn::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const vorn::Notification& n) { seen.push_back(n); }));
    }
    ~InvitationNotices() {
        for (auto& token : tokens) vorn::NotificationCenter::defaultCenter().removeObserver(token);
    }
    // The user-info keys of the updates, in order ("…FoundUserInfoKey", …), and the other names.
    std::vector<std::string> summary() const {
        std::vector<std::string> out;
        for (const auto& n : seen) {
            if (n.name != OVKCourseInvitationsUpdatedNotificationName) out.push_back(n.name);
            else out.push_back(n.userInfo.keys().front());
        }
        return out;
    }
};

// What the teacher receives from the operation.
struct TeacherInbox : QNDTaskOperationNotificationDelegate {
    std::vector<std::pair<std::string, vorn::Dictionary>> received;
    void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name, const vorn::Dictionary& userInfo) override {
        received.emplace_back(name, userInfo);
    }
};

// Counts the connect-without-beacon assertions an invite operation takes.
struct AssertionCounter : PUPInviteToCourseOperationDelegate {
    int held = 0, acquired = 0;
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>&) override {}
    void acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint&) override {
        ++held;
        ++acquired;
    }
    void releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint&) override { --held; }
};

std::shared_ptr<OVKInviteToCourseRequest> inviteRequest(const RKMControlGroupIdentifier& course, std::vector<vorn::Data> anchors) {
    auto invitation = std::make_shared<OVKCourseInvitation>();
    invitation->setCourseIdentifier(course);
    invitation->setCourseName("Chemistry");
    invitation->setInstructorName("Ms Quill");
    invitation->setAnchorCertificateDatas(std::move(anchors));
    auto request = std::make_shared<OVKInviteToCourseRequest>();
    request->setInvitation(invitation);
    return request;
}

std::int64_t counter(const char* name) {
    return OVKUsageStatistics::counters().integer(name);
}

class InviteOperationTest : public JoiningFixture {
protected:
    std::shared_ptr<AssertionCounter> assertions = std::make_shared<AssertionCounter>();
    std::shared_ptr<TeacherInbox> inbox = std::make_shared<TeacherInbox>();
    std::shared_ptr<OVKIdentity> invitationIdentity;
    InvitationNotices notices;

    void SetUp() override {
        JoiningFixture::SetUp();
        invitationIdentity = *keychain()->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: invited"));
    }

    std::shared_ptr<PUPInviteToCourseOperation> start(const RKMControlGroupIdentifier& course = kCourse) {
        auto invitationContext = std::make_shared<PUPTaskOperationContext>(manager, kTeacher, 1, "1.0", "app 1.0", invitationIdentity);
        auto operation = std::make_shared<PUPInviteToCourseOperation>(inviteRequest(course, {teacherCertificate("Ms Quill")}),
                                                                      invitationContext, assertions);
        operation->setNotificationDelegate(inbox);
        queue.addOperation(operation);
        loop.runUntil([&] { return operation->isExecuting() && !notices.seen.empty(); }, 10.0);
        return operation;
    }
    static vorn::Dictionary ada() { return {{kOVKAdHocConfigurationStudentDisplayNameKey, "Ada L."}}; }
    void verdict(PUPInviteToCourseOperation& operation, const char* name, vorn::Dictionary userInfo = {}) {
        operation.processNotification(name, userInfo);
        loop.runUntilIdle();
    }
    void fail(PUPInviteToCourseOperation& operation, std::int64_t reason) {
        verdict(operation, OVKInviteToCourseDidFailNotificationName, {{OVKInviteToCourseReasonUserInfoKey, reason}});
    }
};

TEST_F(InviteOperationTest, SuccessAfterAcceptanceJoinsWithTheInvitationsAnchorsAndIdentity) {
    auto operation = start();
    operation->acceptInvitationWithPin("4829", ada());
    ASSERT_EQ(inbox->received.size(), 1u);
    EXPECT_EQ(inbox->received[0].first, OVKInviteToCourseDidAcceptNotificationName);
    EXPECT_EQ(inbox->received[0].second.string(OVKInviteToCoursePinUserInfoKey), "4829");  // to the teacher only
    EXPECT_EQ(OVKInviteToCourseAcceptanceDescription(inbox->received[0].second).find("4829"), std::string::npos);

    verdict(*operation, OVKInviteToCourseDidSucceedNotificationName);
    ASSERT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
    EXPECT_FALSE(operation->error());
    auto record = manager->enrollmentRecordWithIdentifier(kCourse);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type(), PUPControlGroupEnrollmentRecord::AdHoc);
    EXPECT_EQ(record->trustedAnchorCertificatePersistentIDs().size(), 1u);
    ASSERT_TRUE(record->groupUser());
    EXPECT_EQ(record->groupUser()->displayName(), "Ada L.");
    EXPECT_EQ(keychainItems(), 2u);  // the teacher's anchor and the identity the teacher saw
    EXPECT_EQ(manager->clientIdentityForGroupIdentifier(kCourse)->certificate()->fingerprint(),
              invitationIdentity->certificate()->fingerprint());
    EXPECT_EQ(notices.summary(), (std::vector<std::string>{OVKCourseInvitationIdentifiersFoundUserInfoKey,
                                                           OVKCourseInvitationAcceptedUserInfoKey,
                                                           OVKCourseInvitationDidSucceedNotificationName,
                                                           OVKCourseInvitationIdentifiersLostUserInfoKey}));
    EXPECT_EQ(assertions->held, 0);
    // The information is the default for the next invitation, without its PIN.
    EXPECT_EQ(manager->adHocDefaultStudentInformation().string(kOVKAdHocConfigurationStudentDisplayNameKey), "Ada L.");
}

TEST_F(InviteOperationTest, SuccessWithoutAPendingAcceptanceChangesNothing) {
    auto operation = start();
    verdict(*operation, OVKInviteToCourseDidSucceedNotificationName);  // before any acceptance
    operation->acceptInvitationWithPin("1111", ada());
    fail(*operation, OVKInviteToCourseFailureReasonInvalidPin);
    verdict(*operation, OVKInviteToCourseDidSucceedNotificationName);  // after the failure
    loop.runUntilIdle();
    EXPECT_TRUE(operation->isExecuting());
    EXPECT_FALSE(manager->enrollmentRecordWithIdentifier(kCourse));
    EXPECT_EQ(keychainItems(), 0u);
    operation->cancel();
    loop.runUntil([&] { return operation->isEnded(); }, 10.0);
}

TEST_F(InviteOperationTest, EachFailureReasonTellsTheStudentAndAllowsAnotherTry) {
    struct Case {
        std::int64_t reason;
        const char* text;
        const char* counterName;
    };
    const Case cases[] = {
        {OVKInviteToCourseFailureReasonInvalidPin, "The code that was entered is invalid. Verify the code is correct and try again.",
         "DidEnterInvalidEnrollmentPin"},
        {OVKInviteToCourseFailureReasonInvalidConfiguration, "Invalid configuration", "DidFailEnrollment"},
        {OVKInviteToCourseFailureReasonEnrollmentDenied, "Teacher rejected request to join course", "DidFailEnrollment"},
        {OVKInviteToCourseFailureReasonStudentNotSupported,
         "The version of Vorn on this Vessa is not supported by the version of Orvelle app on the teacher’s Vessa",
         "DidFailEnrollment"},
    };
    auto operation = start();
    for (const auto& c : cases) {
        operation->acceptInvitationWithPin("1111", ada());
        ASSERT_TRUE(operation->isAccepted());
        notices.seen.clear();
        auto before = counter(c.counterName);
        fail(*operation, c.reason);
        EXPECT_FALSE(operation->isAccepted()) << c.text;
        EXPECT_EQ(counter(c.counterName), before + 1) << c.text;
        ASSERT_EQ(notices.summary(), (std::vector<std::string>{OVKCourseInvitationDidFailNotificationName,
                                                               OVKCourseInvitationAcceptanceFailedUserInfoKey}))
            << c.text;
        EXPECT_EQ(notices.seen[0].userInfo.string(OVKCourseInvitationLocalizedReasonUserInfoKey), c.text);
        EXPECT_EQ(notices.seen[0].userInfo.string(OVKCourseInvitationIdentifierUserInfoKey), kCourse.stringValue());
    }
    // A reason that is none of the four changes nothing.
    operation->acceptInvitationWithPin("1111", ada());
    notices.seen.clear();
    fail(*operation, 99);
    verdict(*operation, OVKInviteToCourseDidFailNotificationName, {{OVKInviteToCourseReasonUserInfoKey, "1"}});
    EXPECT_TRUE(operation->isAccepted());
    EXPECT_TRUE(notices.seen.empty());
    EXPECT_TRUE(operation->isExecuting());
    operation->cancel();
    loop.runUntil([&] { return operation->isEnded(); }, 10.0);
}

TEST_F(InviteOperationTest, TheAssertionIsHeldOnceOverAcceptFailAcceptSuccess) {
    auto operation = start();
    operation->acceptInvitationWithPin("1111", ada());
    operation->acceptInvitationWithPin("1112", ada());  // a second acceptance while the first is pending
    EXPECT_EQ(assertions->held, 1);
    fail(*operation, OVKInviteToCourseFailureReasonInvalidPin);
    EXPECT_EQ(assertions->held, 0);
    operation->acceptInvitationWithPin("4829", ada());
    EXPECT_EQ(assertions->held, 1);
    verdict(*operation, OVKInviteToCourseDidSucceedNotificationName);
    ASSERT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
    loop.runUntilIdle();
    EXPECT_EQ(assertions->held, 0);
    EXPECT_EQ(assertions->acquired, 2);
}

TEST_F(InviteOperationTest, CancelAfterAcceptanceDeletesTheStudentsImage) {
    auto operation = start();
    auto information = ada();
    information.set(kOVKAdHocConfigurationStudentImageDataKey, vorn::Data{1, 2, 3});
    operation->acceptInvitationWithPin("1111", information);
    ASSERT_TRUE(operation->studentUser());
    const auto image = operation->studentUser()->imageIdentifier();
    ASSERT_FALSE(image.empty());
    notices.seen.clear();
    operation->cancel();
    ASSERT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
    loop.runUntilIdle();
    ASSERT_TRUE(operation->error());
    EXPECT_TRUE(operation->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    EXPECT_NE(std::find(images->removed.begin(), images->removed.end(), image), images->removed.end());
    EXPECT_EQ(notices.summary(), std::vector<std::string>{OVKCourseInvitationIdentifiersLostUserInfoKey});
    EXPECT_EQ(assertions->held, 0);
    // The stored default keeps the image data for the next invitation.
    EXPECT_TRUE(manager->adHocDefaultStudentInformation().data(kOVKAdHocConfigurationStudentImageDataKey));
}

// MARK: - The manager, with real invitation sessions

class InvitationManagerTest : public JoiningFixture {
protected:
    std::shared_ptr<PUPInvitationSessionManager> invitations;
    std::shared_ptr<OVKClassSessionBrowser> browser = OVKClassSessionBrowser::make();
    bool connectedToClass = false;
    qndtest::TestIdentity teacherIdentity = qndtest::makeTestIdentity("Ms Quill");
    qndtest::TestIdentity studentIdentity = qndtest::makeTestIdentity("student");
    struct Teacher {
        std::shared_ptr<QNDClientSession> session;
        int fd = -1;
    };
    std::vector<Teacher> teachers;

    void SetUp() override {
        JoiningFixture::SetUp();
        invitations = PUPInvitationSessionManager::make(manager);
        invitations->setSessionBrowser(browser);
        invitations->setClassConnectionCheck([this](const RKMControlGroupIdentifier&) { return connectedToClass; });
    }
    void TearDown() override {
        for (auto& teacher : teachers) teacher.session->invalidate();
        loop.runUntilIdle();
        invitations.reset();
        JoiningFixture::TearDown();
    }

    // A teacher's invitation session as the browser hands it over; answers its index.
    std::size_t connectTeacher(const OVKRemoteEndpoint& endpoint = kTeacher, bool expectConnected = true) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        auto accept = [](const QNDRemoteTransport::Certificate&) { return true; };
        auto studentEnd = QNDRemoteTransport::makeClient(fds[0], {studentIdentity.certificatePEM, studentIdentity.privateKeyPEM, {}, accept});
        auto teacherEnd = QNDRemoteTransport::makeServer(fds[1], {teacherIdentity.certificatePEM, teacherIdentity.privateKeyPEM, {}, accept});
        EXPECT_TRUE(studentEnd && teacherEnd);
        (void)invitations->needsClientIdentityForEndpoint(*browser, endpoint);
        Teacher teacher{QNDClientSession::make({{OVKTaskClientInstructorPlatformUserInfoKey, 1}}), fds[1]};
        invitations->didFindInvitationSessionWithEndpoint(*browser, endpoint, *studentEnd);
        teacher.session->connect(*teacherEnd);
        if (expectConnected) {
            EXPECT_TRUE(loop.runUntil([&] { return teacher.session->isConnected(); }, 10.0));
        }
        teachers.push_back(teacher);
        return teachers.size() - 1;
    }
    std::shared_ptr<QNDClientRequestOperation> send(std::size_t teacher, std::shared_ptr<vorn::Coding> request, bool waitForEnd = true) {
        auto operation = teachers[teacher].session->enqueuedOperationForRequest(std::move(request));
        if (waitForEnd) {
            EXPECT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
        } else {
            loop.runUntil([&] { return !invitations->courseInvitations().empty(); }, 10.0);
        }
        return operation;
    }
    std::int64_t errorCode(const QNDOperation& operation) { return operation.error() ? operation.error()->code : 0; }
};

TEST_F(InvitationManagerTest, AdmissionServesOnlyAValidInvitationFromAKnownEndpoint) {
    auto teacher = connectTeacher();
    // Any other request is refused; its class is not even decoded.
    auto other = send(teacher, std::make_shared<OVKFetchCourseInvitationsRequest>());
    EXPECT_TRUE(other->error() && other->error()->is(QNDErrorDomain, QNDErrorCodeNoOperation));
    auto invalid = inviteRequest(kCourse, {});
    invalid->invitation()->setInstructorName(std::nullopt);
    auto refused = send(teacher, invalid);
    ASSERT_TRUE(refused->error());
    EXPECT_EQ(refused->error()->userInfo.string(kQNDInvalidParameterErrorKey), "request.invitation.instructorName");

    // Enrolled and connected: 201. Enrolled but not connected: invited.
    enableAdHoc();
    ASSERT_TRUE(manager->upsertEnrollmentRecord(std::make_shared<PUPControlGroupEnrollmentRecord>([] {
        PUPControlGroupEnrollmentRecord::Fields f;
        f.groupIdentifier = kCourse;
        f.groupName = "Chemistry";
        f.type = PUPControlGroupEnrollmentRecord::AdHoc;
        f.rollingCourseIdentitySet = std::make_shared<PUPRollingCourseIdentitySet>(std::nullopt, std::nullopt, std::nullopt, kCourse);
        return f;
    }())));
    connectedToClass = true;
    EXPECT_EQ(errorCode(*send(teacher, inviteRequest(kCourse, {}))), OVKErrorCodeAlreadyEnrolledAndConnected);
    connectedToClass = false;
    auto open = send(teacher, inviteRequest(kCourse, {}), false);
    EXPECT_FALSE(open->isEnded());
    ASSERT_EQ(invitations->courseInvitations().size(), 1u);
    EXPECT_EQ(invitations->courseInvitations()[0]->courseName(), "Chemistry");
}

TEST_F(InvitationManagerTest, AnEndpointWithoutIdentityGets17) {
    auto teacher = connectTeacher();
    invitations->identityTable().removeIdentityForEndpoint(kTeacher);  // the endpoint's port is gone
    EXPECT_EQ(errorCode(*send(teacher, inviteRequest(kCourse, {}))), OVKErrorCodeNoIdentity);
}

TEST_F(InvitationManagerTest, ASecondSessionOfAConnectedEndpointIsRefusedUntilTheFirstIsGone) {
    connectTeacher();
    EXPECT_TRUE(invitations->isEndpointConnected(kTeacher));
    auto second = connectTeacher(kTeacher, false);
    loop.runUntilIdle();
    EXPECT_FALSE(teachers[second].session->isConnected());
    EXPECT_EQ(invitations->invitationServer()->clientSessions().size(), 1u);

    // Invalidated without a disconnect report: the endpoint is free again.
    auto session = invitations->invitationServer()->clientSessions().front();
    invitations->clientSessionDidInvalidate(*invitations->invitationServer(), *session);
    EXPECT_FALSE(invitations->isEndpointConnected(kTeacher));
    auto third = connectTeacher();
    EXPECT_TRUE(teachers[third].session->isConnected());
}

TEST_F(InvitationManagerTest, ADisconnectedSessionIsInvalidatedAfterTenSeconds) {
    auto teacher = connectTeacher();
    auto invite = send(teacher, inviteRequest(kCourse, {}), false);
    ::shutdown(teachers[teacher].fd, SHUT_RDWR);
    ASSERT_TRUE(loop.runUntil([&] { return !invitations->isEndpointConnected(kTeacher); }, 10.0));
    loop.advanceBy(9.9);
    EXPECT_EQ(invitations->invitationServer()->clientSessions().size(), 1u);
    EXPECT_EQ(invitations->courseInvitations().size(), 1u);
    loop.advanceBy(0.2);
    loop.runUntilIdle();
    EXPECT_TRUE(invitations->invitationServer()->clientSessions().empty());
    // The session's end cancels its invitation, which is then no longer open.
    loop.runUntil([&] { return invitations->courseInvitations().empty(); }, 10.0);
    EXPECT_TRUE(invitations->courseInvitations().empty());
}

TEST_F(InvitationManagerTest, ANewerInvitationReplacesTheOlderAndAcceptanceNeedsAPendingOne) {
    enableAdHoc();
    auto first = connectTeacher(kTeacher);
    auto second = connectTeacher(*OVKRemoteEndpoint::make("127.0.0.2", 4711));
    auto older = send(first, inviteRequest(kCourse, {}), false);
    auto olderServer = invitations->operationForCourse(kCourse);
    send(second, inviteRequest(kCourse, {}), false);
    ASSERT_TRUE(loop.runUntil([&] { return olderServer->isEnded(); }, 10.0));
    loop.runUntilIdle();
    auto newer = invitations->operationForCourse(kCourse);
    ASSERT_TRUE(newer);
    EXPECT_NE(newer, olderServer);  // the older one finishing did not take the newer's place

    EXPECT_TRUE(invitations->acceptCourseInvitationWithIdentifier(kCourse, "4829", {{kOVKAdHocConfigurationStudentDisplayNameKey, "Ada"}}));
    EXPECT_EQ(*invitations->acceptedInvitationIdentifiers, std::set<std::string>{kCourse.stringValue()});
    auto missing = invitations->acceptCourseInvitationWithIdentifier(kOtherCourse, "4829", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, OVKErrorCodeNotFound);
    EXPECT_EQ(missing.error().userInfo.string(kOVKItemNameErrorKey), kOtherCourse.stringValue());
    // A failure notice forgets the acceptance.
    vorn::NotificationCenter::defaultCenter().post(OVKCourseInvitationDidFailNotificationName, nullptr,
                                                   {{OVKCourseInvitationIdentifierUserInfoKey, kCourse.stringValue()}});
    EXPECT_TRUE(invitations->acceptedInvitationIdentifiers->empty());
}

TEST_F(InvitationManagerTest, ThePinIsInNoLogLineEvenWithPrivateLogging) {
    vorn::LogSystem::setPrivateLoggingEnabled(true);
    vorn::LogCapture capture(vorn::LogLevel::Debug);
    auto teacher = connectTeacher();
    send(teacher, inviteRequest(kCourse, {}), false);
    auto request = std::make_shared<OVKAcceptCourseInvitationRequest>();
    request->setCourseIdentifier(kCourse);
    request->setPin("48294829");
    EXPECT_TRUE(invitations->acceptCourseInvitationWithIdentifier(kCourse, *request->pin(),
                                                                  {{kOVKAdHocConfigurationStudentDisplayNameKey, "Ada"}}));
    auto wrong = invitations->acceptCourseInvitationWithIdentifier(kOtherCourse, "48294829", {});
    EXPECT_FALSE(wrong);
    loop.runUntilIdle();
    vorn::LogSystem::setPrivateLoggingEnabled(false);
    EXPECT_FALSE(capture.containsSubstring("48294829"));
    EXPECT_EQ(request->description().find("48294829"), std::string::npos);
    // Nor in a stored file of the root.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(contents.find("48294829"), std::string::npos) << entry.path();
    }
}

TEST_F(InvitationManagerTest, AnEntryMadeWithoutIdentityKeepsNoneAndTheNextAddressTriesAgain) {
    PUPInvitationIdentityTable table(1, manager);
    const auto a = *OVKRemoteEndpoint::make("192.0.2.7", 1000);
    const auto b = *OVKRemoteEndpoint::make("192.0.2.8", 1000);
    // No keychain can be opened under a root that is a file.
    const std::string blocked = root + "/not-a-folder";
    std::ofstream(blocked) << "x";
    vorn::VornRoot::setPath(blocked);
    OVKKeychainProvider::sharedProvider().reset();
    EXPECT_FALSE(table.identityForEndpoint(a, true));
    EXPECT_EQ(table.entriesByIPAddress().size(), 1u);
    vorn::VornRoot::setPath(root);
    OVKKeychainProvider::sharedProvider().reset();
    EXPECT_FALSE(table.identityForEndpoint(a, true));  // its entry keeps none until its last port goes
    EXPECT_TRUE(table.identityForEndpoint(b, true));   // a new entry makes the global identity again
    table.removeIdentityForEndpoint(a);
    EXPECT_EQ(table.identityForEndpoint(a, true), table.identityForEndpoint(b, false));
}

TEST_F(InvitationManagerTest, IdentityTableSharesOneIdentityOnVornAndKeepsEntriesWhilePortsAreUsed) {
    PUPInvitationIdentityTable table(1, manager);
    const auto a1 = *OVKRemoteEndpoint::make("192.0.2.7", 1000);
    const auto a2 = *OVKRemoteEndpoint::make("192.0.2.7", 1001);
    const auto b = *OVKRemoteEndpoint::make("192.0.2.8", 1000);
    EXPECT_FALSE(table.identityForEndpoint(a1, false));
    auto first = table.identityForEndpoint(a1, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(table.identityForEndpoint(a2, true), first);
    EXPECT_EQ(table.identityForEndpoint(b, true), first);  // one identity for every teacher on Vorn
    EXPECT_EQ(table.entriesByIPAddress().size(), 2u);
    table.removeIdentityForEndpoint(a1);
    EXPECT_EQ(table.identityForEndpoint(a2, false), first);  // the other port keeps the entry
    table.removeIdentityForEndpoint(a2);
    EXPECT_FALSE(table.identityForEndpoint(a2, false));
    EXPECT_EQ(table.entriesByIPAddress().size(), 1u);
    EXPECT_NE(table.description().find("192.0.2.8"), std::string::npos);

    PUPInvitationIdentityTable elsewhere(2, manager);  // another platform: one identity per address
    auto x = elsewhere.identityForEndpoint(a1, true);
    auto y = elsewhere.identityForEndpoint(b, true);
    ASSERT_TRUE(x && y);
    EXPECT_NE(x->certificate()->fingerprint(), y->certificate()->fingerprint());
}

// MARK: - Local clients' operations against a fake daemon

struct FakeInvitationDaemon : PUPCourseInvitationServices {
    std::vector<std::shared_ptr<OVKCourseInvitation>> open;
    std::set<std::string> accepted;
    struct Acceptance {
        RKMControlGroupIdentifier course;
        std::string pin;
        vorn::Dictionary information;
    };
    std::vector<Acceptance> acceptances;
    int browsing = 0;
    int assertionsHeld = 0;
    std::vector<std::shared_ptr<OVKCourseInvitation>> courseInvitations() const override { return open; }
    std::set<std::string> acceptedInvitationIdentifiers() const override { return accepted; }
    vorn::Expected<void> acceptCourseInvitationWithIdentifier(const RKMControlGroupIdentifier& course, const std::string& pin,
                                                              const vorn::Dictionary& information) override {
        acceptances.push_back({course, pin, information});
        return {};
    }
    void startBrowsingForCourseInvitations() override { ++browsing; }
    void stopBrowsingForCourseInvitations() override { --browsing; }
    void acquireConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier&) override { ++assertionsHeld; }
    void releaseConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier&) override { --assertionsHeld; }
};

class LocalInvitationOperationTest : public JoiningFixture {
protected:
    std::shared_ptr<FakeInvitationDaemon> daemon = std::make_shared<FakeInvitationDaemon>();
    std::shared_ptr<vorn::RecordingAlertService> alerts = std::make_shared<vorn::RecordingAlertService>();

    void SetUp() override {
        JoiningFixture::SetUp();
        PUPShowUserNotificationOperation::setSystemAlertService(alerts);
        daemon->open.push_back(inviteRequest(kCourse, {})->invitation());
    }
    void TearDown() override {
        PUPShowUserNotificationOperation::setSystemAlertService(nullptr);
        JoiningFixture::TearDown();
    }
    std::shared_ptr<PUPTaskOperationContext> localContext(std::optional<RKMControlSessionIdentifier> session = std::nullopt) {
        PUPTaskOperationContext::Parameters parameters;
        parameters.configurationManager = manager;
        parameters.sessionIdentifier = std::move(session);
        parameters.invitationServices = daemon;
        return std::make_shared<PUPTaskOperationContext>(std::move(parameters));
    }
    template <class Operation> std::shared_ptr<Operation> begin(std::shared_ptr<vorn::Coding> request,
                                                                std::shared_ptr<PUPTaskOperationContext> in = nullptr) {
        auto operation = std::make_shared<Operation>(std::move(request), in ? in : localContext(), delegate);
        queue.addOperation(operation);
        loop.runUntil([&] { return operation->isExecuting() || operation->isEnded(); }, 10.0);
        loop.runUntilIdle();
        return operation;
    }
    std::shared_ptr<OVKAcceptCourseInvitationRequest> acceptRequest(std::optional<std::string> pin,
                                                                     std::optional<vorn::Dictionary> information) {
        auto request = std::make_shared<OVKAcceptCourseInvitationRequest>();
        request->setCourseIdentifier(kCourse);
        request->setPin(std::move(pin));
        request->setStudentInformation(std::move(information));
        return request;
    }
    std::optional<std::string> invalidKeyPath(const QNDOperation& operation) {
        if (!operation.error() || !operation.error()->is(QNDErrorDomain, QNDErrorCodeInvalidParameter)) return std::nullopt;
        return operation.error()->userInfo.string(kQNDInvalidParameterErrorKey);
    }
    // The prompt the accept operation shows, once it is up.
    std::optional<vorn::RecordingAlertService::Alert> waitForPrompt() {
        loop.runUntil([&] { return !alerts->liveAlerts().empty(); }, 10.0);
        if (alerts->liveAlerts().empty()) return std::nullopt;
        return alerts->alert(alerts->liveAlerts().front());
    }
};

TEST_F(LocalInvitationOperationTest, APinWithoutInformationUsesTheStoredDefaultAndNeitherFails) {
    auto none = run<PUPAcceptCourseInvitationOperation>(acceptRequest("4829", std::nullopt), localContext());
    EXPECT_EQ(invalidKeyPath(*none), "request.studentInformation");
    auto nameless = run<PUPAcceptCourseInvitationOperation>(acceptRequest("4829", vorn::Dictionary{{"other", 1}}), localContext());
    EXPECT_EQ(invalidKeyPath(*nameless), "request.studentInformation");
    EXPECT_TRUE(daemon->acceptances.empty());

    auto familyOnly = run<PUPAcceptCourseInvitationOperation>(
        acceptRequest("4829", vorn::Dictionary{{kOVKAdHocConfigurationStudentFamilyNameKey, "Lovelace"}}), localContext());
    EXPECT_FALSE(familyOnly->error());
    enableAdHoc();
    auto stored = run<PUPAcceptCourseInvitationOperation>(acceptRequest("4829", std::nullopt), localContext());
    EXPECT_FALSE(stored->error());
    ASSERT_EQ(daemon->acceptances.size(), 2u);
    EXPECT_EQ(daemon->acceptances[1].pin, "4829");
    EXPECT_EQ(daemon->acceptances[1].information.string(kOVKAdHocConfigurationStudentDisplayNameKey), "Ada L.");
}

TEST_F(LocalInvitationOperationTest, ThePromptAsksWithItsOptionsAndHandsOverWhatWasTyped) {
    auto information = vorn::Dictionary{{kOVKAdHocConfigurationStudentGivenNameKey, "Ada"}};
    auto operation = begin<PUPAcceptCourseInvitationOperation>(acceptRequest(std::nullopt, information));
    auto prompt = waitForPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->flags, 65539u);
    EXPECT_EQ(prompt->timeout, 0);
    const auto& o = prompt->options;
    EXPECT_EQ(o.string(vorn::kSystemAlertHeaderKey), "Enroll in Chemistry");
    EXPECT_EQ(o.string(vorn::kSystemAlertMessageKey),
              "Enrolling in this class allows Ms Quill to manage this device while you are attending class. Enter the pincode "
              "to enroll in this class:");
    EXPECT_EQ(o.string(vorn::kSystemAlertTextFieldTitlesKey), "Pincode");
    EXPECT_EQ(o.string(vorn::kSystemAlertDefaultButtonKey), "Enroll");
    EXPECT_EQ(o.string(vorn::kSystemAlertAlternateButtonKey), "Cancel");
    EXPECT_EQ(*o.find(vorn::kSystemAlertTopMostKey), vorn::Value(true));
    EXPECT_EQ(*o.find(vorn::kSystemAlertDismissOnLockKey), vorn::Value(false));
    EXPECT_EQ(*o.find(vorn::kSystemAlertDontDismissOnUnlockKey), vorn::Value(true));
    EXPECT_TRUE(o.contains(vorn::kSystemAlertLocalizationURLKey));

    alerts->respond(prompt->handle, vorn::kSystemAlertDefaultResponse,
                    {{vorn::kSystemAlertTextFieldValuesKey, vorn::Array{vorn::Value("1234")}}});
    ASSERT_TRUE(loop.runUntil([&] { return operation->isEnded(); }, 10.0));
    EXPECT_FALSE(operation->error());
    ASSERT_EQ(daemon->acceptances.size(), 1u);
    EXPECT_EQ(daemon->acceptances[0].pin, "1234");
    EXPECT_EQ(daemon->acceptances[0].information, information);  // the request's, not an absent default
}

TEST_F(LocalInvitationOperationTest, CancelOrNoAlertEndsWithoutAPin) {
    auto information = vorn::Dictionary{{kOVKAdHocConfigurationStudentGivenNameKey, "Ada"}};
    auto cancelled = begin<PUPAcceptCourseInvitationOperation>(acceptRequest(std::nullopt, information));
    auto prompt = waitForPrompt();
    ASSERT_TRUE(prompt);
    alerts->respond(prompt->handle, vorn::kSystemAlertAlternateResponse, {{vorn::kSystemAlertTextFieldValuesKey, "1234"}});
    ASSERT_TRUE(loop.runUntil([&] { return cancelled->isEnded(); }, 10.0));
    EXPECT_TRUE(cancelled->error() && cancelled->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));

    alerts->failNextCreate();
    auto unshown = begin<PUPAcceptCourseInvitationOperation>(acceptRequest(std::nullopt, information));
    ASSERT_TRUE(loop.runUntil([&] { return unshown->isEnded(); }, 10.0));
    EXPECT_TRUE(unshown->error() && unshown->error()->is(OVKErrorDomain, OVKErrorCodeUserNotificationNotCreated));

    daemon->open.clear();
    auto closed = run<PUPAcceptCourseInvitationOperation>(acceptRequest(std::nullopt, information), localContext());
    ASSERT_TRUE(closed->error());
    EXPECT_EQ(closed->error()->code, OVKErrorCodeNotFound);
    EXPECT_TRUE(daemon->acceptances.empty());
}

TEST_F(LocalInvitationOperationTest, BrowsesCountAndReportOpenInvitationsFirst) {
    daemon->open.push_back(inviteRequest(kOtherCourse, {})->invitation());
    auto inbox = std::make_shared<TeacherInbox>();  // the client's side of the browse
    auto first = std::make_shared<PUPBrowseForCourseInvitationsOperation>(std::make_shared<OVKBrowseForCourseInvitationsRequest>(),
                                                                          localContext(), delegate);
    first->setNotificationDelegate(inbox);
    queue.addOperation(first);
    ASSERT_TRUE(loop.runUntil([&] { return daemon->browsing == 1; }, 10.0));
    ASSERT_EQ(inbox->received.size(), 2u);  // one found notice per open invitation
    EXPECT_EQ(*inbox->received[1].second.find(OVKCourseInvitationIdentifiersFoundUserInfoKey),
              vorn::Value(vorn::Array{vorn::Value(kOtherCourse.stringValue())}));
    auto second = begin<PUPBrowseForCourseInvitationsOperation>(std::make_shared<OVKBrowseForCourseInvitationsRequest>());
    EXPECT_EQ(daemon->browsing, 2);

    vorn::NotificationCenter::defaultCenter().post(OVKCourseInvitationDidSucceedNotificationName, nullptr,
                                                   {{OVKCourseInvitationIdentifierUserInfoKey, kCourse.stringValue()}});
    ASSERT_EQ(inbox->received.size(), 3u);
    EXPECT_EQ(inbox->received[2].first, OVKCourseInvitationDidSucceedNotificationName);

    first->cancel();
    ASSERT_TRUE(loop.runUntil([&] { return first->isEnded(); }, 10.0));
    EXPECT_TRUE(first->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    EXPECT_EQ(daemon->browsing, 1);
    vorn::NotificationCenter::defaultCenter().post(OVKCourseInvitationDidFailNotificationName);
    EXPECT_EQ(inbox->received.size(), 3u);  // a stopped browse relays nothing
    second->cancel();
    loop.runUntil([&] { return second->isEnded(); }, 10.0);
    EXPECT_EQ(daemon->browsing, 0);
}

TEST_F(LocalInvitationOperationTest, FetchAnswersInvitationsAndAcceptedOnceAndTheAssertionIsReleasedOnce) {
    daemon->open.clear();
    auto empty = run<PUPFetchCourseInvitationsOperation>(std::make_shared<OVKFetchCourseInvitationsRequest>(), localContext());
    auto nothing = std::dynamic_pointer_cast<OVKFetchCourseInvitationsResultObject>(empty->resultObject());
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->courseInvitations().empty());
    EXPECT_TRUE(nothing->acceptedInvitationIdentifiers().empty());
    daemon->open.push_back(inviteRequest(kCourse, {})->invitation());
    daemon->accepted = {kCourse.stringValue()};
    auto full = std::dynamic_pointer_cast<OVKFetchCourseInvitationsResultObject>(
        run<PUPFetchCourseInvitationsOperation>(std::make_shared<OVKFetchCourseInvitationsRequest>(), localContext())->resultObject());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->courseInvitations().size(), 1u);
    EXPECT_EQ(full->acceptedInvitationIdentifiers(), std::vector<std::string>{kCourse.stringValue()});

    auto holder = begin<PUPConnectWithoutBeaconAssertionOperation>(std::make_shared<OVKConnectWithoutBeaconAssertionRequest>(),
                                                                   localContext(RKMControlSessionIdentifier(kCourse, kTeacher)));
    EXPECT_EQ(daemon->assertionsHeld, 1);
    holder->cancel();
    holder->cancel();
    ASSERT_TRUE(loop.runUntil([&] { return holder->isEnded(); }, 10.0));
    loop.runUntilIdle();
    EXPECT_EQ(daemon->assertionsHeld, 0);
    EXPECT_TRUE(holder->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
}

// MARK: - Browsing only where ad-hoc enrollment is possible

struct FakeBase : PUPCourseInvitationBrowsing {
    bool browsing = false;
    vorn::Observable<bool> has{false};
    void startBrowsingForCourseInvitations() override { browsing = true; }
    void stopBrowsingForCourseInvitations() override { browsing = false; }
    vorn::Observable<bool>& hasCourseInvitations() override { return has; }
};
struct FakeTypeProvider : PUPConfigurationTypeProviding {
    vorn::Observable<std::uint64_t> type{0};
    vorn::Observable<std::uint64_t>& configurationType() override { return type; }
};

class ConfigurationTypeProviderTest : public JoiningFixture {};

TEST_F(ConfigurationTypeProviderTest, TheManagersTypeIsObservedAcrossReEvaluations) {
    auto types = PUPConfigurationManagerTypeProvider::make(manager);
    EXPECT_EQ(*types->configurationType(), 0u);
    int changes = 0;
    types->configurationType().addObserver(nullptr, vorn::ObservingOptions::None, [&](const auto&) { ++changes; });
    setRegime({PUPControlGroupEnrollmentRecord::Managed});
    ASSERT_NE(manager->configurationType(), 0u);
    EXPECT_EQ(*types->configurationType(), manager->configurationType());
    EXPECT_EQ(changes, 1);
}

TEST(ConfigurationTypeCheckingCourseInvitationBrowser, BrowsesOnlyForNoConfigurationOrAdHoc) {
    auto base = std::make_shared<FakeBase>();
    auto types = std::make_shared<FakeTypeProvider>();
    auto browser = PUPConfigurationTypeCheckingCourseInvitationBrowser::make(base, types);
    EXPECT_FALSE(base->browsing);  // not started
    browser->startBrowsingForCourseInvitations();
    for (std::uint64_t type : {0u, 2u, 3u, 1u, 4u, 5u, 6u, 0u}) {
        types->type = type;
        EXPECT_EQ(base->browsing, type == 0 || (type & 2)) << "type " << type;
    }
    browser->stopBrowsingForCourseInvitations();
    EXPECT_FALSE(base->browsing);
    types->type = 2;
    EXPECT_FALSE(base->browsing);  // a change while stopped starts nothing
    base->has = true;
    EXPECT_TRUE(*browser->hasCourseInvitations());
    browser->startBrowsingForCourseInvitations();
    ASSERT_TRUE(base->browsing);
    browser.reset();
    EXPECT_FALSE(base->browsing);  // the gate's end stops its base
}

}  // namespace
}  // namespace puptest

// MARK: - The daemon's side

namespace puptest {
namespace {

class DaemonInvitationTest : public DaemonFixture {};

TEST_F(DaemonInvitationTest, TheMainServerServesNoInvitationButTheLocalOperations) {
    auto local = connectLocal();
    auto invite = send(*local, inviteRequest(kCourse, {}));
    ASSERT_TRUE(invite->error());
    EXPECT_TRUE(invite->error()->is(QNDErrorDomain, QNDErrorCodeNoOperation)) << invite->error()->description();

    // A browse keeps the unconfigured daemon's browser running, with invitation sessions allowed.
    EXPECT_FALSE(daemon->isBrowsing());
    auto browse = local->session->enqueuedOperationForRequest(std::make_shared<OVKBrowseForCourseInvitationsRequest>());
    ASSERT_TRUE(pumpUntil([&] { return daemon->isBrowsing(); }));
    browse->cancel();
    ASSERT_TRUE(pumpUntil([&] { return browse->isEnded(); }));
    EXPECT_FALSE(daemon->isBrowsing());

    // An acceptance the student gave keeps it browsing too, until it is forgotten.
    daemon->invitationSessionManager()->recordAcceptedCourseInvitationWithIdentifier(kCourse);
    EXPECT_TRUE(daemon->isBrowsing());
    daemon->invitationSessionManager()->forgetAcceptedCourseInvitationWithIdentifier(kCourse);
    EXPECT_FALSE(daemon->isBrowsing());
}

TEST_F(DaemonInvitationTest, ATeacherMayHoldTheConnectWithoutBeaconAssertionButNotBrowse) {
    auto teacher = connectRemote();
    auto browse = send(*teacher, std::make_shared<OVKBrowseForCourseInvitationsRequest>());
    EXPECT_TRUE(browse->error() && browse->error()->is(QNDErrorDomain, QNDErrorCodeNoOperation));
    auto hold = teacher->session->enqueuedOperationForRequest(std::make_shared<OVKConnectWithoutBeaconAssertionRequest>());
    loop.runUntilIdle();
    loop.advanceBy(1.0);
    EXPECT_FALSE(hold->isEnded());  // served, and held until cancelled
    hold->cancel();
    ASSERT_TRUE(pumpUntil([&] { return hold->isEnded(); }));
    EXPECT_TRUE(hold->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
}

}  // namespace
}  // namespace puptest
