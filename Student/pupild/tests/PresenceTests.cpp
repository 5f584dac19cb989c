// Presence and instructors: first-seen dates on the manual clock, the
// per-connection metadata, the active instructors and the small operations.
#include "DaemonTestSupport.h"
#include "PUPCourseIdentifierMetadataTracker.h"
#include "PUPCoursePresenceTracker.h"
#include "PUPMonotonicDateProvider.h"

#include "OrvelleKit/OVKEventLog.h"
#include "OrvelleKit/OVKFetchLogEventsRequest.h"
#include "OrvelleKit/OVKFetchLogEventsResultObject.h"
#include "OrvelleKit/OVKPresenceRequests.h"
#include "Quendle/QNDError.h"

namespace {

const RKMControlGroupIdentifier kCourse(*vorn::UUID::fromString("2F1C1E0B-7D55-4C4A-9B0E-4B6A8F3C2D42"), 42);
const RKMControlGroupIdentifier kOther(*vorn::UUID::fromString("2F1C1E0B-7D55-4C4A-9B0E-4B6A8F3C2D42"), 43);

std::shared_ptr<PUPMonotonicDateProvider> manualDates(vorn::TestRunLoop& loop) {
    return std::make_shared<PUPMonotonicDateProvider>(PUPMonotonicDateProvider::ProcessInfo{
        [&loop] { return loop.manualClock().now(); }, [] { return std::string("boot-A"); }});
}

TEST(CoursePresenceTracker, FirstSeenDatesFollowTheInRangeReports) {
    vorn::TestRunLoop loop;
    auto dates = manualDates(loop);
    PUPCoursePresenceTracker tracker(dates);
    const auto t0 = dates->currentDate();
    tracker.updateInRangeCourseIdentifiers({kCourse});
    loop.advanceBy(5);
    tracker.updateInRangeCourseIdentifiers({kCourse, kOther});  // still present: keeps its date
    EXPECT_EQ(tracker.firstSeenDateForCourseIdentifier(kCourse), t0);
    EXPECT_EQ(tracker.firstSeenDateForCourseIdentifier(kOther), dates->currentDate());
    tracker.updateInRangeCourseIdentifiers({kOther});
    EXPECT_EQ(tracker.presentCourseIdentifiers(), std::set<RKMControlGroupIdentifier>{kOther});
    loop.advanceBy(5);
    tracker.updateInRangeCourseIdentifiers({kCourse, kOther});  // found again: a new date
    EXPECT_EQ(tracker.firstSeenDateForCourseIdentifier(kCourse), dates->currentDate());

    struct Case {
        const char* name;
        std::optional<RKMControlGroupIdentifier> course;
        std::optional<vorn::Date> date;
    } cases[] = {
        {"managed KIP group", RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier(), dates->distantPast()},
        {"ad-hoc KIP group", RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier(), dates->distantPast()},
        {"never seen", RKMControlGroupIdentifier(vorn::UUID::random(), 1), dates->distantFuture()},
        {"no course", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(tracker.firstSeenDateForCourseIdentifier(c.course), c.date) << c.name;
}

TEST(CourseIdentifierMetadataTracker, MetadataLivesWhileTheCourseHasAConnection) {
    vorn::TestRunLoop loop;
    auto& tracker = PUPCourseIdentifierMetadataTracker::sharedTracker();
    const RKMControlGroupIdentifier course(vorn::UUID::random(), 9);
    tracker.classSessionDidConnectWithCourseIdentifier(course);
    tracker.classSessionDidConnectWithCourseIdentifier(course);
    tracker.setValue(true, "Mark", course);
    tracker.classSessionDidDisconnectWithCourseIdentifier(course);
    EXPECT_EQ(tracker.valueForKey("Mark", course), vorn::Value(true));  // one session is still there
    tracker.classSessionDidDisconnectWithCourseIdentifier(course);
    EXPECT_EQ(tracker.valueForKey("Mark", course), std::nullopt);
    tracker.setValue(true, "Mark", course);  // no connection: nothing is stored
    EXPECT_EQ(tracker.valueForKey("Mark", course), std::nullopt);
    // An unbalanced disconnect is logged; the count stays at 0 and a new connection starts afresh.
    tracker.classSessionDidDisconnectWithCourseIdentifier(course);
    EXPECT_EQ(tracker.numberOfConnectionsForCourseIdentifier(course), 0u);
    tracker.classSessionDidConnectWithCourseIdentifier(course);
    EXPECT_EQ(tracker.numberOfConnectionsForCourseIdentifier(course), 1u);
    tracker.classSessionDidDisconnectWithCourseIdentifier(course);
}

TEST(MapTableAdditions, EnumerationStopsRightAfterTheStopFlag) {
    PUPMapTable<std::string, int> table{{"a", 1}, {"b", 2}, {"c", 3}};
    std::vector<std::string> seen;
    pup_enumerateKeysAndObjectsUsingBlock<std::string, int>(table, [&](const std::string& key, const int& value, bool& stop) {
        seen.push_back(key);
        stop = value == 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    pup_enumerateKeysAndObjectsUsingBlock<std::string, int>(table, nullptr);  // no block: nothing
}

class PresenceDaemonTest : public puptest::DaemonFixture {
protected:
    void SetUp() override {
        DaemonFixture::SetUp();
        remakeDaemon(manualDates(loop));
    }
    // The course "Physics 4B" taught by t1 (whose photo is at an https URL) and t2.
    void storeCourse() {
        auto user = [](const char* id, const char* name, vorn::Dictionary extra = {}) {
            vorn::Dictionary user{{kOVKEDUUserIdentifierKey, id}, {kOVKEDUUserNameKey, name}};
            for (const auto& [key, value] : extra) user.set(key, value);
            return vorn::Value(user);
        };
        vorn::Dictionary profile{
            {kOVKEDUOrganizationUUIDKey, kCourse.organizationUUID().uuidString()},
            {kOVKEDUSingleUserIdentifierKey, "ada"},
            {kOVKEDUUsersKey, vorn::Array{user("ada", "Ada"),
                                          user("t1", "Ms Smith", {{kOVKEDUUserImageURLKey, "https://images.invalid/t1.png"}}),
                                          user("t2", "Mr Jones")}},
            {kOVKEDUGroupsKey, vorn::Array{vorn::Value(vorn::Dictionary{
                                   {kOVKEDUGroupNameKey, "Physics 4B"},
                                   {kOVKEDUGroupBeaconIDKey, std::int64_t(kCourse.groupID())},
                                   {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{vorn::Value("ada")}},
                                   {kOVKEDUGroupLeaderIdentifiersKey, vorn::Array{vorn::Value("t1"), vorn::Value("t2")}}})}}};
        ASSERT_TRUE(configuration->setProfileConfiguration(profile));
    }
    std::vector<std::shared_ptr<OVKInstructor>> fetchInstructors() {
        std::optional<std::vector<std::shared_ptr<OVKInstructor>>> answer;
        daemon->fetchActiveInstructorsWithCompletion(std::function<void(std::vector<std::shared_ptr<OVKInstructor>>)>(
            [&](std::vector<std::shared_ptr<OVKInstructor>> instructors) { answer = std::move(instructors); }));
        EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::vector<std::shared_ptr<OVKInstructor>>{});
    }
};

TEST_F(PresenceDaemonTest, ActiveInstructorsAreCheckedAgainstTheCertificate) {
    storeCourse();
    EXPECT_TRUE(fetchInstructors().empty());  // no sessions: an empty answer
    const RKMControlSessionIdentifier session(kCourse);
    // t1 with a certificate naming her: her entry, though her photo cannot be fetched.
    connectClassSession(session, "leader: t1 " + vorn::UUID::random().uuidString(),
                        {{OVKTaskClientInstructorIdentifierUserInfoKey, "t1"}});
    auto instructors = fetchInstructors();
    ASSERT_EQ(instructors.size(), 1u);
    EXPECT_EQ(instructors[0]->userIdentifier(), "t1");
    EXPECT_EQ(instructors[0]->displayName(), "Ms Smith");
    EXPECT_EQ(instructors[0]->courseName(), "Physics 4B");
    EXPECT_EQ(instructors[0]->sessionIdentifier(), session);
    EXPECT_EQ(instructors[0]->imageData(), std::nullopt);

    // A session that claims t2 with a certificate that does not name t2: the "Teacher" user.
    const RKMControlSessionIdentifier second(kCourse, OVKRemoteEndpoint::make("127.0.0.1", 5001));
    connectClassSession(second, "Mallory", {{OVKTaskClientInstructorIdentifierUserInfoKey, "t2"}});
    instructors = fetchInstructors();
    ASSERT_EQ(instructors.size(), 2u);
    EXPECT_EQ(instructors[1]->userIdentifier(), second.stringValue());
    EXPECT_EQ(instructors[1]->displayName(), "Teacher");
    std::vector<std::string> identifiers;
    for (const auto& user : daemon->activeInstructorUsers()) identifiers.push_back(user.userIdentifier());
    EXPECT_EQ(identifiers, (std::vector<std::string>{"t1", second.stringValue()}));
}

TEST_F(PresenceDaemonTest, LocalClientsReadInstructorsCoursesAndTheStateAndTeachersDoNot) {
    storeCourse();
    auto teacher = connectClassSession(RKMControlSessionIdentifier(kCourse), "t1", {{OVKTaskClientInstructorIdentifierUserInfoKey, "t1"}});
    auto local = connectLocal();
    local->session->setResultClasses(vorn::CodingClasses()
                                         .add<OVKFetchActiveInstructorsResultObject>()
                                         .add<OVKInstructor>()
                                         .add<OVKFetchActiveStudentCourseIdentifiersResultObject>()
                                         .add<RKMControlGroupIdentifier>()
                                         .add<RKMControlSessionIdentifier>()
                                         .add<OVKFetchPupilDaemonStateResultObject>());
    auto op = send(*local, std::make_shared<OVKFetchActiveInstructorsRequest>());
    auto instructors = std::dynamic_pointer_cast<OVKFetchActiveInstructorsResultObject>(op->resultObject());
    ASSERT_TRUE(instructors) << (op->error() ? op->error()->description() : "no result");
    ASSERT_EQ(instructors->instructors().size(), 1u);
    EXPECT_EQ(instructors->instructors()[0]->courseName(), "Physics 4B");
    op = send(*local, std::make_shared<OVKFetchActiveStudentCourseIdentifiersRequest>());
    auto courses = std::dynamic_pointer_cast<OVKFetchActiveStudentCourseIdentifiersResultObject>(op->resultObject());
    ASSERT_TRUE(courses);
    EXPECT_EQ(courses->activeCourseIdentifiers(), std::vector<RKMControlGroupIdentifier>{kCourse});
    EXPECT_EQ(courses->activeInstructorIdentifiers(), std::vector<std::string>{"t1"});
    op = send(*local, std::make_shared<OVKFetchPupilDaemonStateRequest>());
    auto state = std::dynamic_pointer_cast<OVKFetchPupilDaemonStateResultObject>(op->resultObject());
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->stateDictionary().contains("OVKEventRecordingKey"));

    // What every course's sessions and teachers are is not a teacher's business.
    for (std::shared_ptr<vorn::Coding> request :
         {std::shared_ptr<vorn::Coding>(std::make_shared<OVKFetchActiveInstructorsRequest>()),
          std::shared_ptr<vorn::Coding>(std::make_shared<OVKFetchActiveStudentCourseIdentifiersRequest>()),
          std::shared_ptr<vorn::Coding>(std::make_shared<OVKActiveStudentCoursesSubscriptionRequest>()),
          std::shared_ptr<vorn::Coding>(std::make_shared<OVKFetchPupilDaemonStateRequest>())}) {
        auto refused = send(*teacher, request);
        ASSERT_TRUE(refused->error());
        EXPECT_TRUE(refused->error()->is(QNDErrorDomain, QNDErrorCodeNoOperation)) << request->className();
    }
}

TEST_F(PresenceDaemonTest, ActivityAssertionIsReleasedOnceAndSubscriptionRelaysActiveCourses) {
    storeCourse();
    auto local = connectLocal();
    auto assertion = local->session->enqueuedOperationForRequest(std::make_shared<OVKPupilDaemonActivityAssertionRequest>());
    ASSERT_TRUE(pumpUntil([&] { return daemon->daemonActivityAssertionCount() == 1; }));
    auto posts = std::make_shared<puptest::OperationNotifications>();
    auto subscription = start(*local, std::make_shared<OVKActiveStudentCoursesSubscriptionRequest>(), posts);
    loop.runUntilIdle();
    connectClassSession(RKMControlSessionIdentifier(kCourse), "t1", {{OVKTaskClientInstructorIdentifierUserInfoKey, "t1"}});
    ASSERT_TRUE(pumpUntil([&] {
        if (posts->received.empty()) return false;
        const auto& [name, info] = posts->received.back();
        const auto* courses = info.array(OVKActiveStudentCourseIdentifierStringsUserInfoKey);
        return name == OVKActiveStudentCoursesDidChangeNotificationName && courses && courses->size() == 1;
    }));
    EXPECT_EQ(*posts->received.back().second.array(OVKActiveInstructorIdentifiersUserInfoKey), vorn::Array{vorn::Value("t1")});

    assertion->cancel();
    ASSERT_TRUE(pumpUntil([&] { return assertion->isEnded(); }));
    EXPECT_TRUE(assertion->error() && assertion->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    EXPECT_EQ(daemon->daemonActivityAssertionCount(), 0u);
    daemon->acquireDaemonActivityAssertion();  // someone else's
    assertion->cancel();  // cancelling again after the end changes nothing
    loop.runUntilIdle();
    EXPECT_EQ(daemon->daemonActivityAssertionCount(), 1u);
    subscription->cancel();
    ASSERT_TRUE(pumpUntil([&] { return subscription->isEnded(); }));
    const auto posted = posts->received.size();
    connectClassSession(RKMControlSessionIdentifier(kOther), "t2");
    loop.runUntilIdle();
    EXPECT_EQ(posts->received.size(), posted);  // no post after the end
    EXPECT_TRUE(subscription->error() && subscription->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    daemon->releaseDaemonActivityAssertion();
}

TEST_F(PresenceDaemonTest, ATeachersLogFetchStartsWhenItsCourseCameInRange) {
    storeCourse();
    auto browser = OVKClassSessionBrowser::make();
    loop.advanceBy(10);
    const auto inRange = daemon->presenceTracker()->firstSeenDateForCourseIdentifier(kCourse);
    EXPECT_EQ(inRange, manualDates(loop)->distantFuture());
    daemon->didUpdateInRangeClassSessions(*browser, {RKMControlSessionIdentifier(kCourse)});
    const auto firstSeen = manualDates(loop)->currentDate();
    EXPECT_EQ(daemon->presenceTracker()->firstSeenDateForCourseIdentifier(kCourse), firstSeen);
    auto teacher = connectClassSession(RKMControlSessionIdentifier(kCourse), "t1");
    teacher->session->setResultClasses(vorn::CodingClasses().add<OVKFetchLogEventsResultObject>().add<OVKEventLog>());
    loop.advanceBy(3);
    auto op = send(*teacher, std::make_shared<OVKFetchLogEventsRequest>());
    auto result = std::dynamic_pointer_cast<OVKFetchLogEventsResultObject>(op->resultObject());
    ASSERT_TRUE(result && result->eventLog()) << (op->error() ? op->error()->description() : "no result");
    EXPECT_EQ(result->eventLog()->startDate(), firstSeen);
}

}  // namespace
