#include "JoiningTestSupport.h"

#include "PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation.h"
#include "PUPJoinControlGroupOperation.h"
#include "PUPLeaveControlGroupOperation.h"
#include "PUPLeaveControlGroupsOperation.h"
#include "PUPPerformRequestOperation.h"
#include "PUPSetRequestingUnenrollmentFromControlGroupOperation.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest.h"
#include "OrvelleKit/OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject.h"
#include "OrvelleKit/OVKLeaveControlGroupRequest.h"
#include "OrvelleKit/OVKLeaveControlGroupsRequest.h"
#include "OrvelleKit/OVKSetRequestingUnenrollmentFromControlGroupRequest.h"
#include "OrvelleKit/RKMLeaveControlGroupRequest.h"
#include "Quendle/QNDBlockOperationObserver.h"
#include "Quendle/QNDError.h"

#include <thread>

namespace {

using puptest::kJoinOrganization;
using vorn::Dictionary;

class JoiningTest : public puptest::JoiningFixture {
protected:
    RKMControlGroupIdentifier course{kJoinOrganization, 7};

    // Joins `course` over a main-server context (no presented identity) with one good anchor.
    std::shared_ptr<PUPControlGroupEnrollmentRecord> join(RKMControlGroupIdentifier group, std::string name = "Physics 4B") {
        auto operation = run<PUPJoinControlGroupOperation>(joinRequest(group, {teacherCertificate()}, std::move(name)));
        EXPECT_EQ(operation->error(), std::nullopt);
        return manager->enrollmentRecordWithIdentifier(group);
    }
    std::shared_ptr<OVKSetRequestingUnenrollmentFromControlGroupRequest> setRequesting(RKMControlGroupIdentifier group, bool flag) {
        auto request = std::make_shared<OVKSetRequestingUnenrollmentFromControlGroupRequest>();
        request->setGroupIdentifier(group);
        request->setRequestingUnenroll(flag);
        return request;
    }
    std::shared_ptr<OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest> days(RKMControlGroupIdentifier group) {
        auto request = std::make_shared<OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest>();
        request->setGroupIdentifier(group);
        return request;
    }
};

vorn::Error invalid(const char* keyPath) { return QNDInvalidParameterError(keyPath); }

TEST_F(JoiningTest, RequestsAreValidatedWithTheKeyPathOfWhatIsMissing) {
    auto join = [&](auto change) {
        auto request = joinRequest(course, {vorn::Data{1}});
        change(*request->invitation());
        return request;
    };
    auto noInvitation = std::make_shared<OVKJoinControlGroupRequest>();
    struct Case {
        std::shared_ptr<vorn::Coding> request;
        vorn::Error error;
    } cases[] = {
        {noInvitation, invalid("request.invitation")},
        {join([](OVKCourseInvitation& i) { i.setCourseIdentifier(std::nullopt); }), invalid("request.invitation.courseIdentifier")},
        {join([](OVKCourseInvitation& i) { i.setCourseName(std::nullopt); }), invalid("request.invitation.courseName")},
        {join([](OVKCourseInvitation& i) { i.setInstructorName(std::nullopt); }), invalid("request.invitation.instructorName")},
        {join([](OVKCourseInvitation& i) { i.setAnchorCertificateDatas({}); }), invalid("request.invitation.anchorCertificates")},
        {std::make_shared<OVKLeaveControlGroupRequest>(), invalid("request.groupIdentifier")},
        {std::make_shared<RKMLeaveControlGroupRequest>(), invalid("request.groupIdentifier")},
        {std::make_shared<OVKLeaveControlGroupsRequest>(), invalid("request.groupIdentifiers")},
        {std::make_shared<OVKSetRequestingUnenrollmentFromControlGroupRequest>(), invalid("request.groupIdentifier")},
        {std::make_shared<OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest>(), invalid("request.groupIdentifier")},
    };
    for (const auto& c : cases) {
        std::optional<vorn::Error> error;
        EXPECT_FALSE(PUPPerformRequestOperation::validateRequest(c.request, error)) << c.request->className();
        EXPECT_EQ(error, c.error) << c.request->className();
    }
    // A request of another class, by operation: the days operation answers in OrvelleKit's domain.
    auto other = std::make_shared<OVKEmptyRequest>();
    std::optional<vorn::Error> error;
    EXPECT_FALSE(PUPJoinControlGroupOperation::validateRequest(other, error));
    EXPECT_EQ(error, invalid("request"));
    EXPECT_FALSE(PUPLeaveControlGroupOperation::validateRequest(other, error));
    EXPECT_EQ(error, invalid("request"));
    EXPECT_FALSE(PUPLeaveControlGroupsOperation::validateRequest(other, error));
    EXPECT_EQ(error, invalid("request"));
    EXPECT_FALSE(PUPSetRequestingUnenrollmentFromControlGroupOperation::validateRequest(other, error));
    EXPECT_EQ(error, invalid("request"));
    EXPECT_FALSE(PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::validateRequest(other, error));
    EXPECT_EQ(error, OVKInvalidParameterError("request"));
}

TEST_F(JoiningTest, JoinStoresTheGoodAnchorsAndTheCourseGetsAnActiveIdentity) {
    enableAdHoc();
    const auto base = *manager->adHocBaseUserIdentifier();
    auto operation = run<PUPJoinControlGroupOperation>(joinRequest(course, {vorn::Data{0x30, 0x03, 0x01}, teacherCertificate()}));
    ASSERT_EQ(operation->error(), std::nullopt);
    EXPECT_EQ(operation->resultObject(), nullptr);
    auto record = manager->enrollmentRecordWithIdentifier(course);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isAdHoc());
    EXPECT_EQ(record->groupName(), "Physics 4B");
    EXPECT_EQ(record->groupMascotType(), 3u);
    ASSERT_EQ(record->trustedAnchorCertificatePersistentIDs().size(), 1u);
    EXPECT_TRUE(keychain()->certificateWithPersistentID(record->trustedAnchorCertificatePersistentIDs()[0]));
    // The instructor is named by the organization, so every course of one organization names the same teacher.
    ASSERT_EQ(record->instructorsByIdentifier().count(kJoinOrganization.uuidString()), 1u);
    EXPECT_EQ(record->instructorsByIdentifier().at(kJoinOrganization.uuidString()).displayName(), "Ms Smith");
    EXPECT_EQ(record->groupUser()->userIdentifier(), base + "/" + course.stringValue());
    EXPECT_EQ(record->groupUser()->displayName(), "Ada L.");
    // No identity was presented: the re-evaluation generated the course's active identity.
    const auto& set = record->rollingCourseIdentitySet();
    ASSERT_TRUE(set && set->activeIdentityPersistentID());
    EXPECT_TRUE(keychain()->identityWithPersistentID(*set->activeIdentityPersistentID()));
    EXPECT_EQ(set->userIdentifier(), base);
    EXPECT_EQ(set->groupIdentifier(), course);
}

TEST_F(JoiningTest, AnInvitationSessionsIdentityBecomesTheActiveOneAndReJoiningReplacesTheRecord) {
    enableAdHoc();
    auto presented = *keychain()->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: student"));
    auto operation = run<PUPJoinControlGroupOperation>(joinRequest(course, {teacherCertificate()}), context(std::nullopt, presented));
    ASSERT_EQ(operation->error(), std::nullopt);
    auto record = manager->enrollmentRecordWithIdentifier(course);
    auto active = keychain()->identityWithPersistentID(*record->rollingCourseIdentitySet()->activeIdentityPersistentID());
    ASSERT_TRUE(active);
    EXPECT_EQ(*active->certificate(), *presented->certificate());

    join(course, "Physics 5");
    EXPECT_EQ(manager->enrollmentRecordWithIdentifier(course)->groupName(), "Physics 5");
    EXPECT_EQ(manager->adHocEnrollmentRecordsByGroupIdentifier().size(), 1u);
}

TEST_F(JoiningTest, WithoutABaseIdentifierTheStudentHasNoIdentifier) {
    enableAdHoc();
    device->multiUser = true;  // a shared device keeps no base identifier
    manager->updateEffectiveConfiguration();
    ASSERT_FALSE(manager->adHocBaseUserIdentifier());
    join(course);
    auto stored = manager->adHocEnrollmentRecordsByGroupIdentifier();
    ASSERT_EQ(stored.count(course), 1u);
    const auto& record = *stored.at(course);
    EXPECT_EQ(record.groupUser()->userIdentifier(), "");
    EXPECT_FALSE(record.rollingCourseIdentitySet()->userIdentifier());
}

TEST_F(JoiningTest, RefusedJoinsLeaveTheKeychainAndTheRecordsAsTheyWere) {
    struct Case {
        const char* what;
        bool displayName;
        std::uint64_t loginState;
        bool goodAnchor;
        vorn::Error error;
    } cases[] = {
        {"no display name", false, 0, true, OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoStudentDisplayName)},
        {"login window showing", true, 3, true, OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoLoggedInUser)},
        {"no anchor stored", true, 0, false, OVKErrorWithCodeAndUserInfo(OVKErrorCodeKeychain)},
    };
    for (const auto& c : cases) {
        enableAdHoc(c.displayName);
        loginState = c.loginState;
        std::vector<vorn::Data> anchors{vorn::Data{1, 2, 3}};
        if (c.goodAnchor) anchors.push_back(teacherCertificate());
        auto request = joinRequest(course, anchors);
        request->invitation()->setInstructorImageData(vorn::Data{0x89, 0x50});
        const auto error = run<PUPJoinControlGroupOperation>(request)->error();
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain, c.error.domain) << c.what;
        EXPECT_EQ(error->code, c.error.code) << c.what;
        EXPECT_EQ(keychainItems(), 0u) << c.what;
        EXPECT_FALSE(manager->enrollmentRecordWithIdentifier(course)) << c.what;
        EXPECT_TRUE(manager->adHocEnrollmentRecordsByGroupIdentifier().empty()) << c.what;
    }
}

TEST_F(JoiningTest, LeavingUnknownCoursesIsTwoHundredTwoAndKnownOnesGoWithTheirKeychainItems) {
    enableAdHoc();
    auto leaveOne = std::make_shared<RKMLeaveControlGroupRequest>();
    leaveOne->setGroupIdentifier(course);
    auto unknown = run<PUPLeaveControlGroupOperation>(leaveOne);
    EXPECT_EQ(unknown->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnrecognized));

    auto joined = join(course);
    ASSERT_TRUE(joined);
    const auto anchor = joined->trustedAnchorCertificatePersistentIDs().front();
    const RKMControlGroupIdentifier stranger(kJoinOrganization, 9);
    auto leaveBoth = std::make_shared<OVKLeaveControlGroupsRequest>();
    leaveBoth->setGroupIdentifiers(std::vector<RKMControlGroupIdentifier>{course, stranger});
    auto both = run<PUPLeaveControlGroupsOperation>(leaveBoth);
    const auto error = both->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, OVKErrorCodePartialFailure);
    const auto* partial = error->userInfo.dictionary(OVKPartialErrorsByItemIdentifier);
    ASSERT_TRUE(partial);
    ASSERT_EQ(partial->size(), 1u);
    EXPECT_EQ(vorn::Error::fromDictionary(*partial->dictionary(stranger.stringValue())),
              OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnrecognized));
    EXPECT_FALSE(manager->enrollmentRecordWithIdentifier(course));
    EXPECT_FALSE(keychain()->certificateWithPersistentID(anchor));
}

TEST_F(JoiningTest, UnenrollmentRequestsSetAndClearTheRemovalDateAndNotify) {
    enableAdHoc();
    join(course);
    std::vector<vorn::Notification> posted;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(PUPUserPropertiesDidChangeNotificationName, nullptr,
                                                                       [&](const vorn::Notification& n) { posted.push_back(n); });
    auto yes = run<PUPSetRequestingUnenrollmentFromControlGroupOperation>(setRequesting(course, true));
    EXPECT_EQ(yes->error(), std::nullopt);
    auto record = manager->enrollmentRecordWithIdentifier(course);
    EXPECT_TRUE(record->isRequestingUnenroll());
    const auto expected = PUPConfigurationManager::removalDateFromBaseDate(vorn::Date::fromUnixTime(1'800'000'000));
    EXPECT_EQ(record->automaticRemovalDate(), expected);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].userInfo, (Dictionary{{"CourseIdentifier", course.stringValue()},
                                              {"UserIsStudent", true},
                                              {"PropertiesByKey", Dictionary{{OVKDeviceUserRequestingUnenrollmentKey, true}}}}));

    // The current flag again: at once, notified, the date kept (even on another internet date).
    internetDate->setResult(vorn::Date::fromUnixTime(1'900'000'000));
    auto again = run<PUPSetRequestingUnenrollmentFromControlGroupOperation>(setRequesting(course, true));
    EXPECT_EQ(again->error(), std::nullopt);
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_EQ(manager->enrollmentRecordWithIdentifier(course)->automaticRemovalDate(), expected);

    auto no = run<PUPSetRequestingUnenrollmentFromControlGroupOperation>(setRequesting(course, false));
    EXPECT_EQ(no->error(), std::nullopt);
    EXPECT_FALSE(manager->enrollmentRecordWithIdentifier(course)->isRequestingUnenroll());
    EXPECT_FALSE(manager->enrollmentRecordWithIdentifier(course)->automaticRemovalDate());
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2].userInfo.dictionary("PropertiesByKey")->boolValue(OVKDeviceUserRequestingUnenrollmentKey), false);

    // No record: refused, nothing stored, nobody told.
    const auto before = manager->adHocEnrollmentRecordDictionariesByGroupIdentifier();
    auto none = run<PUPSetRequestingUnenrollmentFromControlGroupOperation>(setRequesting({kJoinOrganization, 99}, true));
    EXPECT_EQ(none->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnrecognized));
    EXPECT_EQ(manager->adHocEnrollmentRecordDictionariesByGroupIdentifier(), before);
    EXPECT_EQ(posted.size(), 3u);
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(JoiningTest, DaysBeforeRemovalCountABegunDayWhole) {
    enableAdHoc();
    auto joined = join(course);
    const auto D = vorn::Date::fromUnixTime(1'800'000'000);
    struct Case {
        std::optional<double> offset;
        std::optional<std::int64_t> days;  // none: error 12
    } cases[] = {
        {3 * OVKDayInterval + 1, 4}, {3 * OVKDayInterval, 3}, {-3600, 0}, {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto record = manager->enrollmentRecordWithIdentifier(course)->copy();
        record->setAutomaticRemovalDate(c.offset ? std::optional(D.addingTimeInterval(*c.offset)) : std::nullopt);
        ASSERT_TRUE(manager->upsertEnrollmentRecord(record));
        auto operation = run<PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation>(days(course));
        if (c.days) {
            ASSERT_EQ(operation->error(), std::nullopt);
            auto result = std::dynamic_pointer_cast<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>(operation->resultObject());
            ASSERT_TRUE(result);
            EXPECT_EQ(result->numberOfDaysBeforeAutomaticRemoval(), *c.days) << *c.offset;
        } else {
            EXPECT_EQ(operation->error(),
                      OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, course.stringValue()}}));
        }
    }
    const RKMControlGroupIdentifier hidden = RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier();
    auto invisible = run<PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation>(days(hidden));
    EXPECT_EQ(invisible->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, hidden.stringValue()}}));

    internetDate->setResult(vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeInternetDateUnavailable)));
    auto record = manager->enrollmentRecordWithIdentifier(course)->copy();
    record->setAutomaticRemovalDate(D);
    ASSERT_TRUE(manager->upsertEnrollmentRecord(record));
    auto unavailable = run<PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation>(days(course));
    EXPECT_EQ(unavailable->error(), OVKErrorWithCodeAndUserInfo(OVKErrorCodeInternetDateUnavailable));
}

TEST(DaysBeforeRemoval, ACalendarDayIsCountedInTheLocalCalendar) {
    const auto D = vorn::Date::fromUnixTime(1'800'000'000);
    using Op = PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation;
    EXPECT_EQ(Op::numberOfDaysBetween(D, D), 0);
    EXPECT_EQ(Op::numberOfDaysBetween(D, D.addingTimeInterval(1)), 1);
    EXPECT_EQ(Op::numberOfDaysBetween(D, D.addingTimeInterval(-2.5 * OVKDayInterval)), -2);
}

}  // namespace

namespace {

// A provider that answers on a thread of its own, as a network one would.
struct OtherThreadInternetDate : OVKInternetDateFetching {
    vorn::Date date = vorn::Date::fromUnixTime(1'800'000'000);
    std::vector<std::thread> threads;
    ~OtherThreadInternetDate() override {
        for (auto& thread : threads) thread.join();
    }
    void fetchInternetDateWithCompletion(Completion completion) override {
        threads.emplace_back([completion, answer = date] { completion(answer); });
    }
};

TEST_F(JoiningTest, UnenrollmentAndDaysEndAndPostOnTheMainThread) {
    enableAdHoc();
    join(course);
    auto threaded = std::make_shared<OtherThreadInternetDate>();
    OVKPlatformInternetDateProvider::setSharedProvider(threaded);
    std::vector<bool> onMain;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(
        PUPUserPropertiesDidChangeNotificationName, nullptr, [&](const vorn::Notification&) { onMain.push_back(vorn::RunLoop::isMainThread()); });
    auto observe = [&](const std::shared_ptr<QNDOperation>& operation) {
        auto observer = std::make_shared<QNDBlockOperationObserver>();
        observer->setDidFinish([&](QNDOperation&) { onMain.push_back(vorn::RunLoop::isMainThread()); });
        operation->addObserver(observer);
    };
    auto set = std::make_shared<PUPSetRequestingUnenrollmentFromControlGroupOperation>(setRequesting(course, true), context(), delegate);
    auto count = std::make_shared<PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation>(days(course), context(), delegate);
    observe(set);
    observe(count);
    queue.addOperation(set);
    loop.runUntil([&] { return set->isEnded(); }, 10.0);
    queue.addOperation(count);
    loop.runUntil([&] { return count->isEnded(); }, 10.0);
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(set->error(), std::nullopt);
    EXPECT_EQ(count->error(), std::nullopt);
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
    OVKPlatformInternetDateProvider::setSharedProvider(internetDate);
}

}  // namespace
