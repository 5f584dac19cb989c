// The school roster in the daemon: records from the roster, the certificate
// refresh a browser's untrusted session starts, and the certificate exchange
// a teacher's request reaches.
#include "RosterTestSupport.h"
#include "DaemonTestSupport.h"
#include "Foundation/PropertyList.h"

#include "PUPConcreteCertificateExchangeBroadcastHandlerDelegate.h"
#include "PUPDevice.h"
#include "PUPRSVCourseLibrary.h"
#include "PUPRSVEventHandler.h"
#include "PUPRSVRosterCertificateIngestor.h"
#include "PUPRSVRosterQueryUtilities.h"
#include "PUPStaticPropertyProvider.h"

#include "OrvelleKit/OVKCertificateExchangeBroadcastHandler.h"
#include "OrvelleKit/OVKError.h"

namespace {

using namespace puptest;

const RKMControlGroupIdentifier kMissingCourse = *RKMControlGroupIdentifier::initWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F:00FF");
const RKMControlSessionIdentifier kSession(kRosterCourse, OVKRemoteEndpoint::make("192.0.2.7", 4711));

class RSVFixture : public ::testing::Test {
protected:
    void SetUp() override {
        OVKRSVRoster roster;
        roster.user = rosterUser("s1", "student@school.example", "Grace");
        roster.courses = {rosterCourse(kRosterCourse, "Physics", {rosterUser("t1", "t1@school.example")})};
        provider->set(std::move(roster));
    }
    std::shared_ptr<PUPRSVCourseLibrary> makeLibrary() { return PUPRSVCourseLibrary::make(provider, conduit, &queue); }
    void setTeachers(std::vector<OVKRSVUser> teachers) {
        OVKRSVRoster next = *provider->roster().get();
        next.courses[0].trustedUsers = std::move(teachers);
        provider->set(std::move(next));
    }
    std::shared_ptr<PUPRefreshRSVCertificatesOperation> startRefresh() {
        auto refresh = std::make_shared<PUPRefreshRSVCertificatesOperation>(kRosterCourse, "192.0.2.7", provider, conduit, &queue);
        queue.addOperation(refresh);
        loop.runUntilIdle();
        return refresh;
    }

    vorn::TestRunLoop loop;
    RosterRoot root;
    QNDOperationQueue queue{"roster-tests"};
    std::shared_ptr<FakeRosterProvider> provider = std::make_shared<FakeRosterProvider>();
    std::shared_ptr<ScriptedConduit> conduit = std::make_shared<ScriptedConduit>();
};

// MARK: - Records

TEST_F(RSVFixture, RosterCoursesBecomeVisibleRosterRecordsAndOnlyRealChangesAreReported) {
    OVKRSVRoster roster = *provider->roster().get();
    auto duplicate = rosterUser("t1", "t1-other@school.example", "Later");
    roster.courses = {rosterCourse(kRosterCourse, "Physics", {rosterUser("t1", "t1@school.example"), duplicate, rosterUser("t2", "")}),
                      rosterCourse(kOtherRosterCourse, "Chemistry", {}),
                      rosterCourse(kRosterCourse, "Physics again", {})};
    provider->set(roster);
    auto library = makeLibrary();
    int changes = 0;
    library->setEnrollmentRecordsObserver([&] { ++changes; });

    auto records = library->enrollmentRecords();
    ASSERT_EQ(records.size(), 2u);  // the course listed twice counts once, as its first entry
    std::map<RKMControlGroupIdentifier, std::shared_ptr<PUPControlGroupEnrollmentRecord>> byCourse;
    for (const auto& record : records) byCourse[record->groupIdentifier()] = record;
    const auto& physics = byCourse.at(kRosterCourse);
    EXPECT_EQ(physics->groupName(), "Physics");
    for (const auto& record : records) {
        EXPECT_EQ(record->type(), PUPControlGroupEnrollmentRecord::SchoolRoster);
        EXPECT_FALSE(record->isHidden());
        EXPECT_TRUE(record->trustedAnchorCertificatePersistentIDs().empty());
        EXPECT_FALSE(record->rollingCourseIdentitySet());
        ASSERT_TRUE(record->groupUser());
        EXPECT_EQ(record->groupUser()->displayName(), "Grace Lovelace");
        EXPECT_EQ(record->groupUser()->role(), OVKUserRoleStudent);
    }
    // Two trusted users with one identifier: one instructor, the later one.
    ASSERT_EQ(physics->instructorsByIdentifier().size(), 2u);
    EXPECT_EQ(physics->instructorsByIdentifier().at("t1").givenName(), "Later");
    EXPECT_EQ(physics->instructorsByIdentifier().at("t1").role(), OVKUserRoleInstructor);
    EXPECT_EQ(PUPRSVRosterQueryUtilities::courseWithIdentifier(kRosterCourse, provider->roster().get().get())->name, "Physics");

    provider->set(roster);  // a new roster, equal records
    EXPECT_EQ(changes, 0);
    roster.courses.pop_back();
    roster.courses.pop_back();
    provider->set(roster);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(library->enrollmentRecords().size(), 1u);
    provider->roster_.set(nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(library->enrollmentRecords().empty());
}

TEST_F(RSVFixture, WithoutARosterProviderThereIsNothing) {
    auto library = PUPRSVCourseLibrary::make(nullptr, conduit, &queue);
    EXPECT_TRUE(library->enrollmentRecords().empty());
    EXPECT_FALSE(library->clientIdentityForCourseIdentifier(kRosterCourse));
    EXPECT_TRUE(library->trustedAnchorCertificatesForCourseIdentifier(kRosterCourse).empty());
    EXPECT_FALSE(library->containsCourseWithIdentifier(kRosterCourse));
    library->refreshCourses();
    PUPRSVEventHandler handler(library);
    handler.setInRangeClassSessions({kSession});
    std::vector<bool> decisions;
    handler.didEncounterUntrustedClassSession(kSession, [&](bool retry) { decisions.push_back(retry); });
    EXPECT_EQ(decisions, std::vector<bool>{false});
}

TEST_F(RSVFixture, TheLibraryAnswersIdentitiesAnchorsAndRefreshesFromTheRoster) {
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    auto identity = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("student"));
    OVKRSVRoster roster = *provider->roster().get();
    roster.courses[0].identity = identity;
    roster.courses[0].trustedUserCertificates["t1"] = {teacherCertificate("t1")};
    provider->set(roster);
    auto library = makeLibrary();
    EXPECT_EQ(library->clientIdentityForCourseIdentifier(kRosterCourse), identity);
    EXPECT_EQ(library->trustedAnchorCertificatesForCourseIdentifier(kRosterCourse).size(), 1u);
    EXPECT_FALSE(library->clientIdentityForCourseIdentifier(kOtherRosterCourse));
    EXPECT_TRUE(library->trustedAnchorCertificatesForCourseIdentifier(kOtherRosterCourse).empty());
    library->refreshCourses();
    EXPECT_EQ(provider->refreshes, 1);
}

// MARK: - Refresh

TEST_F(RSVFixture, TwoUntrustedReportsOfOneSessionShareOneRefreshAndItsOutcome) {
    auto library = makeLibrary();
    PUPRSVEventHandler handler(library);
    handler.setInRangeClassSessions({kSession});
    std::vector<bool> decisions;
    handler.didEncounterUntrustedClassSession(kSession, [&](bool retry) { decisions.push_back(retry); });
    handler.didEncounterUntrustedClassSession(kSession, [&](bool retry) { decisions.push_back(retry); });
    loop.runUntilIdle();
    ASSERT_EQ(conduit->asked.size(), 1u);
    const auto& ask = conduit->asked[0];
    EXPECT_EQ(ask.destination, "t1@school.example");
    EXPECT_EQ(ask.source, "student@school.example");
    EXPECT_EQ(ask.device, "192.0.2.7");
    EXPECT_EQ(ask.sourceRole, 0);
    EXPECT_EQ(ask.destinationRole, 1);
    EXPECT_EQ(ask.timeout, 60.0);
    EXPECT_TRUE(decisions.empty());
    const auto certificate = teacherCertificate("t1");
    conduit->answer("t1@school.example", {certificate});
    loop.runUntilIdle();
    EXPECT_EQ(decisions, (std::vector<bool>{true, true}));
    ASSERT_EQ(provider->ingested.size(), 1u);
    EXPECT_EQ(provider->ingested[0].first, "t1");
    EXPECT_EQ(library->trustedAnchorCertificatesForCourseIdentifier(kRosterCourse).size(), 1u);
    EXPECT_TRUE(library->certificateRefresher()->refreshOperations().empty());
}

TEST_F(RSVFixture, SessionsThatLeaveRangeOrAreNotRosterCoursesGetNo) {
    auto library = makeLibrary();
    PUPRSVEventHandler handler(library);
    const RKMControlSessionIdentifier outside(kOtherRosterCourse, OVKRemoteEndpoint::make("192.0.2.8", 4711));
    handler.setInRangeClassSessions({kSession, outside});
    std::vector<std::string> decisions;
    auto record = [&](std::string what) { return [&decisions, what](bool retry) { decisions.push_back(what + (retry ? " YES" : " NO")); }; };
    handler.didEncounterUntrustedClassSession(outside, record("other course"));
    const RKMControlSessionIdentifier notInRange(kRosterCourse, OVKRemoteEndpoint::make("192.0.2.9", 4711));
    handler.didEncounterUntrustedClassSession(notInRange, record("not in range"));
    EXPECT_EQ(decisions, (std::vector<std::string>{"other course NO", "not in range NO"}));
    loop.runUntilIdle();
    EXPECT_TRUE(conduit->asked.empty());

    handler.didEncounterUntrustedClassSession(kSession, record("left"));
    loop.runUntilIdle();
    ASSERT_EQ(conduit->asked.size(), 1u);
    handler.setInRangeClassSessions({outside});
    loop.runUntilIdle();
    EXPECT_EQ(decisions.back(), "left NO");
    EXPECT_EQ(decisions.size(), 3u);
    EXPECT_TRUE(conduit->asked[0].operation->isEnded());
    EXPECT_TRUE(provider->ingested.empty());
}

TEST_F(RSVFixture, TheFirstTeacherToAnswerWinsAndTheOthersAreCancelled) {
    setTeachers({rosterUser("t1", "t1@school.example"), rosterUser("t2", "t2@school.example"), rosterUser("t3", "t3@school.example")});
    auto refresh = startRefresh();
    ASSERT_EQ(conduit->asked.size(), 3u);
    const auto certificate = teacherCertificate("t2");
    conduit->answer("t2@school.example", {certificate});
    loop.runUntilIdle();
    ASSERT_TRUE(refresh->isEnded());
    EXPECT_FALSE(refresh->error());
    ASSERT_EQ(provider->ingested.size(), 1u);
    EXPECT_EQ(provider->ingested[0], (std::pair<std::string, std::vector<vorn::Data>>{"t2", {certificate}}));
    for (const char* other : {"t1@school.example", "t3@school.example"}) {
        ASSERT_TRUE(conduit->operationFor(other)->error()) << other;
        EXPECT_TRUE(conduit->operationFor(other)->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    }
}

TEST_F(RSVFixture, FailedFetchesGiveTheErrorOfTheOneTeacherOrAllErrorsByAccount) {
    struct Case {
        std::vector<std::string> teachers;
        std::int64_t code;
    };
    for (const Case& c : {Case{{"t1"}, OVKErrorCodeClassSessionUnreachable}, Case{{"t1", "t2", "t3"}, OVKErrorCodePartialFailure}}) {
        std::vector<OVKRSVUser> teachers;
        for (const auto& t : c.teachers) teachers.push_back(rosterUser(t, t + "@school.example"));
        setTeachers(teachers);
        conduit->asked.clear();
        auto refresh = startRefresh();
        for (const auto& t : c.teachers) {
            EXPECT_FALSE(refresh->isEnded());
            conduit->fail(t + "@school.example", OVKErrorWithCodeAndUserInfo(OVKErrorCodeClassSessionUnreachable, {{kOVKItemNameErrorKey, t}}));
        }
        loop.runUntilIdle();
        ASSERT_TRUE(refresh->error());
        EXPECT_TRUE(refresh->error()->is(OVKErrorDomain, c.code)) << refresh->error()->description();
        const vorn::Error error = *refresh->error();
        if (c.teachers.size() == 3) {
            const auto* byAccount = error.userInfo.dictionary("OVKPartialErrorsByItemIdentifier");
            ASSERT_TRUE(byAccount);
            EXPECT_EQ(byAccount->keys(), (std::vector<std::string>{"t1@school.example", "t2@school.example", "t3@school.example"}));
        } else {
            EXPECT_EQ(error.userInfo.string(kOVKItemNameErrorKey), "t1");
        }
    }
}

TEST_F(RSVFixture, ANewTeacherAccountDuringAFetchStartsItAgainOverTheNewSet) {
    auto refresh = startRefresh();
    ASSERT_EQ(conduit->asked.size(), 1u);
    auto first = conduit->asked[0].operation;
    setTeachers({rosterUser("t1", "t1@school.example"), rosterUser("t2", "t2@school.example")});
    loop.runUntilIdle();
    EXPECT_TRUE(first->isEnded());
    ASSERT_EQ(conduit->asked.size(), 3u);
    EXPECT_EQ(conduit->asked[1].destination, "t1@school.example");
    EXPECT_EQ(conduit->asked[2].destination, "t2@school.example");
    EXPECT_TRUE(refresh->isExecuting());  // the replaced fetch's end is not the refresh's
    // An equal roster changes nothing.
    setTeachers({rosterUser("t1", "t1@school.example"), rosterUser("t2", "t2@school.example")});
    loop.runUntilIdle();
    EXPECT_EQ(conduit->asked.size(), 3u);
    conduit->answer("t2@school.example", {teacherCertificate("t2")});
    loop.runUntilIdle();
    EXPECT_TRUE(refresh->isEnded());
    EXPECT_FALSE(refresh->error());
}

TEST_F(RSVFixture, ARefreshEndsWithTheRostersOwnReasons) {
    // No teacher with an account: 35.
    setTeachers({rosterUser("t1", "")});
    auto noAccounts = startRefresh();
    ASSERT_TRUE(noAccounts->error());
    EXPECT_TRUE(noAccounts->error()->is(OVKErrorDomain, OVKErrorCodeNoQuorvinIDs));
    EXPECT_TRUE(conduit->asked.empty());
    // The course left the roster: 12 naming it.
    auto gone = std::make_shared<PUPRefreshRSVCertificatesOperation>(kOtherRosterCourse, "192.0.2.7", provider, conduit, &queue);
    queue.addOperation(gone);
    loop.runUntilIdle();
    ASSERT_TRUE(gone->error());
    EXPECT_EQ(*gone->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, kOtherRosterCourse.stringValue()}}));
    // A teacher's answer that the roster refuses: that error.
    setTeachers({rosterUser("t1", "t1@school.example")});
    provider->refuseIngest = OVKErrorWithCodeAndUserInfo(OVKErrorCodeConfigurationNotWritten);
    auto refused = startRefresh();
    conduit->answer("t1@school.example", {teacherCertificate("t1")});
    loop.runUntilIdle();
    ASSERT_TRUE(refused->error());
    EXPECT_TRUE(refused->error()->is(OVKErrorDomain, OVKErrorCodeConfigurationNotWritten));
    // Cancelled while fetching: 404.
    provider->refuseIngest.reset();
    auto cancelled = startRefresh();
    cancelled->cancel();
    loop.runUntilIdle();
    ASSERT_TRUE(cancelled->error());
    EXPECT_TRUE(cancelled->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
}

// MARK: - Exchange

class RSVExchangeFixture : public RSVFixture {
protected:
    void SetUp() override {
        RSVFixture::SetUp();
        auto keychain = OVKKeychainProvider::sharedProvider().keychain();
        student = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("student"));
        OVKRSVRoster roster = *provider->roster().get();
        roster.courses[0].identity = student;
        roster.courses.push_back(rosterCourse(kOtherRosterCourse, "Chemistry", {rosterUser("t9", "t9@school.example")}));
        provider->set(roster);
        device = *PUPDevice::trustedExchangeIdentifierProvider()->value().asString();
    }
    OVKCertificatesRequestResult ask(std::int64_t sourceRole, std::int64_t destinationRole, const RKMControlGroupIdentifier& course,
                                     const std::string& requester, const std::string& deviceIdentifier,
                                     std::optional<vorn::Data> certificate) {
        return library->certificateExchangeHandler(handler, requester, sourceRole, destinationRole, course, deviceIdentifier, certificate);
    }
    std::shared_ptr<OVKIdentity> student;
    std::string device;
    std::shared_ptr<PUPRSVCourseLibrary> library = makeLibrary();
    OVKCertificateExchangeBroadcastHandler handler{nullptr, nullptr};
};

TEST_F(RSVExchangeFixture, ATeachersRequestIsAnsweredOnlyWhenEveryTestHolds) {
    const auto teacher = teacherCertificate("t1");
    struct Case {
        const char* what;
        std::int64_t sourceRole, destinationRole;
        RKMControlGroupIdentifier course;
        std::string requester, device;
        bool valid;
    };
    const Case cases[] = {
        {"from a student", 0, 0, kRosterCourse, "t1@school.example", device, false},
        {"to a teacher", 1, 1, kRosterCourse, "t1@school.example", device, false},
        {"no such course", 1, 0, kMissingCourse, "t1@school.example", device, false},
        {"teacher of another course", 1, 0, kRosterCourse, "t9@school.example", device, false},
        {"another device", 1, 0, kRosterCourse, "t1@school.example", "another-device", false},
        {"valid", 1, 0, kRosterCourse, "t1@school.example", device, true},
    };
    for (const auto& c : cases) {
        auto result = ask(c.sourceRole, c.destinationRole, c.course, c.requester, c.device, teacher);
        EXPECT_EQ(result.isValid(), c.valid) << c.what;
        EXPECT_EQ(provider->ingested.size(), c.valid ? 1u : 0u) << c.what;  // nothing stored for a refused request
        if (c.valid) {
            EXPECT_EQ(result.certificateDatas(), std::vector<vorn::Data>{student->certificate()->dataRepresentation()});
        }
    }
    EXPECT_EQ(provider->ingested[0], (std::pair<std::string, std::vector<vorn::Data>>{"t1", {teacher}}));
}

TEST_F(RSVExchangeFixture, AValidRequestWithoutAUsableCertificateStillGetsTheStudentsCertificate) {
    for (const std::optional<vorn::Data>& certificate : {std::optional<vorn::Data>(), std::optional<vorn::Data>(vorn::Data{1, 2, 3})}) {
        auto result = ask(1, 0, kRosterCourse, "t1@school.example", device, certificate);
        ASSERT_TRUE(result.isValid());
        EXPECT_EQ(result.certificateDatas(), std::vector<vorn::Data>{student->certificate()->dataRepresentation()});
    }
    EXPECT_TRUE(provider->ingested.empty());
    // A course without the student's identity answers an empty list.
    OVKRSVRoster roster = *provider->roster().get();
    roster.courses[0].identity.reset();
    provider->set(roster);
    auto empty = ask(1, 0, kRosterCourse, "t1@school.example", device, std::nullopt);
    EXPECT_TRUE(empty.isValid());
    EXPECT_TRUE(empty.certificateDatas().empty());
}

TEST_F(RSVExchangeFixture, IngestingNamesTheFirstListedTeacherOrFailsWithTheRostersReason) {
    setTeachers({rosterUser("t1", "t1@school.example"), rosterUser("t1-duplicate", "t1@school.example")});
    const auto certificate = teacherCertificate("t1");
    ASSERT_TRUE(PUPRSVRosterCertificateIngestor::ingestCertificateDatas({certificate, certificate}, *provider, "t1@school.example", kRosterCourse));
    EXPECT_EQ(provider->ingested.back(), (std::pair<std::string, std::vector<vorn::Data>>{"t1", {certificate}}));

    struct Case {
        const char* what;
        std::vector<vorn::Data> datas;
        std::string account;
        std::optional<RKMControlGroupIdentifier> course;
        vorn::Error error;
    };
    const Case cases[] = {
        {"course not in the roster", {certificate}, "t1@school.example", kMissingCourse,
         OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, kMissingCourse.stringValue()}})},
        {"no course", {certificate}, "t1@school.example", std::nullopt, OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, "<nil>"}})},
        {"not a teacher", {certificate}, "stranger@school.example", kRosterCourse, OVKErrorWithCodeAndUserInfo(OVKErrorCodeTrustedUserNotFound)},
        {"bytes that are no certificate", {certificate, vorn::Data{1, 2}}, "t1@school.example", kRosterCourse,
         OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidCertificate)},
        {"no certificates", {}, "t1@school.example", kRosterCourse, OVKInvalidParameterError("certificates")},
    };
    for (const auto& c : cases) {
        auto result = PUPRSVRosterCertificateIngestor::ingestCertificateDatas(c.datas, *provider, c.account, c.course);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what << ": " << result.error().description();
    }
    EXPECT_EQ(provider->ingested.size(), 1u);
}

// MARK: - The daemon

namespace daemon {

using namespace puptest;

class RSVDaemonFixture : public RSVFixture {
protected:
    void SetUp() override {
        RSVFixture::SetUp();
        StudentAdditions::setCurrentUserName("student");
        ASSERT_TRUE(vorn::createDirectory(root.path() + "/system/Library/Preferences"));
        ASSERT_TRUE(vorn::writePropertyListFile(
            root.path() + "/system/Library/Preferences/com.quorvin.OrvelleKit.plist",
            vorn::Value(vorn::Dictionary{{"ClassSessionBeaconAddress", "127.0.0.1"}, {"ClassSessionBeaconPort", std::int64_t(0)}})));
        PUPConfigurationManager::Stores stores;
        stores.featureDataStore = std::make_shared<OVKFeatureDataStore_Vorn>(root.path() + "/features");
        stores.cloudConfiguration = std::make_shared<PUPCloudConfiguration>();
        PUPDaemon::Options options;
        options.defaults = *vorn::UserDefaults::make("com.quorvin.pupild", root.path() + "/prefs");
        options.postSystemNotification = [](const std::string&) {};
        options.rosterProvider = provider;
        options.certificateConduit = conduit;
        daemon = PUPDaemon::make(std::move(options));
    }
    void TearDown() override {
        daemon.reset();
        loop.runUntilIdle();
        StudentAdditions::setCurrentUserName("");
    }
    std::shared_ptr<PUPDaemon> daemon;
};

TEST_F(RSVDaemonFixture, TheDaemonsConfigurationReadsTheRosterAndItsBrowserEventsReachTheRefresh) {
    const auto& manager = daemon->configurationManager();
    EXPECT_TRUE(manager->isRSV());
    auto record = manager->enrollmentRecordWithIdentifier(kRosterCourse);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type(), PUPControlGroupEnrollmentRecord::SchoolRoster);
    EXPECT_EQ(manager->RSVCourseLibrary(), daemon->courseLibrary());
    EXPECT_TRUE(manager->trustedAnchorCertificatesForGroupIdentifier(kRosterCourse).empty());

    auto& browser = *daemon->sessionBrowser();
    daemon->didUpdateInRangeClassSessions(browser, {kSession});
    std::vector<bool> decisions;
    daemon->encounteredUntrustedClassSession(browser, kSession, [&](bool retry) { decisions.push_back(retry); });
    loop.runUntilIdle();
    ASSERT_EQ(conduit->asked.size(), 1u);
    conduit->answer("t1@school.example", {teacherCertificate("t1")});
    loop.runUntilIdle();
    EXPECT_EQ(decisions, std::vector<bool>{true});
    // The browser's next try finds the teacher among the course's anchors.
    EXPECT_EQ(manager->trustedAnchorCertificatesForGroupIdentifier(kRosterCourse).size(), 1u);
}

}  // namespace daemon

}  // namespace
