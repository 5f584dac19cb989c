// Asking the student: which questions are shown for a session's and a
// feature's state, how each answer ends the ask, the serial alert queue,
// cancelling, and the texts (a teacher's name is never a format).
#include "AskTestSupport.h"

#include "PUPAskAlertModelFactory.h"
#include "PUPAskAlertTextProvider_Vorn.h"
#include "PUPControlGroupEnrollmentRecord.h"
#include "PUPTaskOperationContext.h"

#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "Quendle/QNDError.h"

namespace {

using puptest::FakeFeature;

constexpr const char* kSession = "S1";
constexpr const char* kFeatureToken = "S1-OrvelleOpenURLAllowed";

class AskTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    puptest::RecordedAlerts alerts;
    std::shared_ptr<puptest::SetAuthenticator> tokens = std::make_shared<puptest::SetAuthenticator>();
    std::shared_ptr<puptest::QueueDelegate> delegate = std::make_shared<puptest::QueueDelegate>();
    std::shared_ptr<FakeFeature> feature = std::make_shared<FakeFeature>();
    bool withAuthenticator = true;

    std::shared_ptr<PUPTaskOperationContext> context(std::string course = "Maths", std::string teacher = "Ms Ada") {
        PUPControlGroupEnrollmentRecord::Fields f;
        f.groupIdentifier = RKMControlGroupIdentifier(vorn::UUID::random(), 1);
        f.groupName = course;
        OVKUser instructor;
        instructor.setUserIdentifier("t1");
        instructor.setDisplayName(teacher);
        f.instructorsByIdentifier = {{"t1", instructor}};
        f.type = PUPControlGroupEnrollmentRecord::AdHoc;
        PUPTaskOperationContext::Parameters p;
        p.enrollmentRecord = std::make_shared<PUPControlGroupEnrollmentRecord>(std::move(f));
        p.instructorIdentifier = "t1";
        if (withAuthenticator) p.tokenAuthenticator = tokens;
        p.sessionToken = kSession;
        return std::make_shared<PUPTaskOperationContext>(std::move(p));
    }
    std::shared_ptr<puptest::AskingOperation> ask(std::shared_ptr<PUPFeatureProtocol> withFeature,
                                                  std::shared_ptr<PUPTaskOperationContext> in = nullptr) {
        auto op = std::make_shared<puptest::AskingOperation>(in ? in : context(), delegate, std::move(withFeature),
                                                             PUPAskAlertModelFactory::sharedFactory().openURLTextWithInstructorName("Ms Ada"));
        delegate->queue->addOperation(op);
        loop.runUntilIdle();
        return op;
    }
    static std::optional<std::pair<std::string, std::int64_t>> code(const QNDOperation& op) {
        if (!op.isEnded()) return std::pair<std::string, std::int64_t>{"running", 0};
        if (auto e = op.error()) return std::pair{e->domain, e->code};
        return std::nullopt;
    }
};

TEST_F(AskTest, QuestionsFollowTheSessionAndTheFeature) {
    constexpr const char* kJoin = "Join Maths?";
    constexpr const char* kAllow = "Ms Ada wants to open a link on your Vessa";
    struct Row {
        const char* name;
        bool sessionAuthenticated;
        std::uint64_t permission;
        bool featureTokenAuthenticated;
        bool authenticator;
        std::vector<unsigned long> presses;  // answered in turn, each after its alert shows
        std::vector<std::string> shown;
        std::optional<std::pair<std::string, std::int64_t>> result;
    };
    const std::vector<Row> rows = {
        {"allowed, joined", true, 1, false, true, {}, {}, std::nullopt},
        {"ask, already allowed this session", true, 3, true, true, {}, {}, std::nullopt},
        {"never", true, 0, false, true, {}, {}, std::pair{std::string(OVKErrorDomain), std::int64_t(110)}},
        {"ask: Allow", true, 3, false, true, {1}, {kAllow}, std::nullopt},
        {"ask: Deny", true, 3, false, true, {0}, {kAllow}, std::pair{std::string(OVKErrorDomain), std::int64_t(110)}},
        {"ask: dismissed", true, 3, false, true, {3}, {kAllow}, std::pair{std::string(OVKErrorDomain), std::int64_t(110)}},
        {"join first, then allow", false, 3, false, true, {0, 1}, {kJoin, kAllow}, std::nullopt},
        {"join only, allowed feature", false, 1, false, true, {0}, {kJoin}, std::nullopt},
        {"Not Now", false, 3, false, true, {1}, {kJoin}, std::pair{std::string(OVKErrorDomain), std::int64_t(110)}},
        {"join answer 2", false, 1, false, true, {2}, {kJoin}, std::pair{std::string(OVKErrorDomain), std::int64_t(109)}},
        {"no authenticator", true, 1, true, false, {}, {}, std::pair{std::string(OVKErrorDomain), std::int64_t(109)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tokens->tokens.clear();
        alerts.service = std::make_shared<vorn::RecordingAlertService>();
        PUPShowUserNotificationOperation::setSystemAlertService(alerts.service);
        withAuthenticator = row.authenticator;
        if (row.sessionAuthenticated) tokens->tokens.insert(kSession);
        if (row.featureTokenAuthenticated) tokens->tokens.insert(kFeatureToken);
        feature->stored = row.permission;
        auto op = ask(feature);
        for (auto button : row.presses) {
            ASSERT_TRUE(alerts.press(button));
            loop.runUntilIdle();
        }
        EXPECT_EQ(alerts.headers(), row.shown);
        EXPECT_EQ(code(*op), row.result);
    }
}

TEST_F(AskTest, AlwaysAllow_StoresOneAndPostsThePermissionsNotice_NoAlertNextSession) {
    int posts = 0;
    auto observer = vorn::NotificationCenter::defaultCenter().addObserver(
        OVKStudentPermissionsDidChangeNotificationName, nullptr, [&](const vorn::Notification&) { ++posts; });
    tokens->tokens.insert(kSession);
    auto first = ask(feature);
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertOtherResponse));
    loop.runUntilIdle();
    EXPECT_EQ(code(*first), std::nullopt);
    EXPECT_EQ(feature->stored, 1u);
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(tokens->isTokenAuthenticated(kFeatureToken));
    tokens->tokens = {kSession};  // a later session: only joined
    auto second = ask(feature);
    EXPECT_EQ(code(*second), std::nullopt);
    EXPECT_EQ(alerts.service->alerts().size(), 1u);
    vorn::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(AskTest, PromptingNoticesReachTheAskingOperation) {
    tokens->tokens.insert(kSession);
    auto op = ask(feature);
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertAlternateResponse));
    loop.runUntilIdle();
    EXPECT_EQ(op->notifications, (std::vector<std::string>{OVKOperationDidBeginPromptingForRequestPermissionNotificationName,
                                                           OVKOperationDidEndPromptingForRequestPermissionNotificationName}));
}

TEST_F(AskTest, AlertServiceFailures_CreateIsNineSourceIsTen_WrappedIn109) {
    tokens->tokens.insert(kSession);
    for (auto [fail, expected] : {std::pair{0, std::int64_t(9)}, std::pair{1, std::int64_t(10)}, std::pair{2, std::int64_t(9)}}) {
        if (fail == 0) alerts.service->failNextCreate();
        if (fail == 1) alerts.service->failNextSource();
        if (fail == 2) PUPShowUserNotificationOperation::setSystemAlertService(nullptr);
        auto op = ask(feature);
        ASSERT_TRUE(op->isEnded());
        ASSERT_TRUE(op->error());
        EXPECT_EQ(op->error()->code, 109);
        auto underlying = vorn::Error::fromDictionary(*op->error()->userInfo.dictionary(vorn::kUnderlyingErrorKey));
        ASSERT_TRUE(underlying);
        EXPECT_EQ(underlying->domain, OVKErrorDomain);
        EXPECT_EQ(underlying->code, expected);
        EXPECT_EQ(underlying->userInfo.number(kOVKUserNotificationErrorCodeKey).has_value(), expected == 9);
    }
}

TEST_F(AskTest, TwoAsksShowTheirAlertsInTurn) {
    tokens->tokens.insert(kSession);
    auto other = std::make_shared<FakeFeature>();
    other->name = "OrvelleOpenAppAllowed";
    auto first = ask(feature);
    auto second = ask(other);
    EXPECT_EQ(alerts.service->alerts().size(), 1u);  // the second waits on the queue
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertAlternateResponse));
    loop.runUntilIdle();
    EXPECT_EQ(code(*first), std::nullopt);
    EXPECT_EQ(alerts.service->alerts().size(), 2u);
    ASSERT_TRUE(alerts.press(vorn::kSystemAlertDefaultResponse));
    loop.runUntilIdle();
    EXPECT_EQ(code(*second), (std::pair{std::string(OVKErrorDomain), std::int64_t(110)}));
}

TEST_F(AskTest, CancelWhileShown_DismissesTheAlertAndEndsWith404) {
    tokens->tokens.insert(kSession);
    auto op = ask(feature);
    ASSERT_EQ(alerts.service->liveAlerts().size(), 1u);
    op->cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(alerts.service->alerts().front().cancelled);
    EXPECT_EQ(code(*op), (std::pair{std::string(QNDErrorDomain), std::int64_t(404)}));
    // The queue is free again for the next question.
    auto next = ask(feature);
    EXPECT_EQ(alerts.service->liveAlerts().size(), 1u);
    next->cancel();
    loop.runUntilIdle();
}

TEST_F(AskTest, Titles_NameTheTeacherLiterallyOrSpeakOfYourTeacher) {
    auto& factory = PUPAskAlertModelFactory::sharedFactory();
    EXPECT_EQ(factory.openURLTextWithInstructorName("Ms Ada").title(), "Ms Ada wants to open a link on your Vessa");
    EXPECT_EQ(factory.openURLTextWithInstructorName("").title(), "Your teacher wants to open a link on your Vessa");
    EXPECT_EQ(factory.openAppTextWithInstructorName("").title(), "Your teacher wants to open an app on your Vessa");
    EXPECT_EQ(factory.lockTextWithInstructorName("Ms Ada").title(), "Ms Ada wants to lock your Vessa");
    EXPECT_EQ(factory.screenObserveTextWithInstructorName("").message(),
              "\u201CAlways Allow\u201D will allow any of your teachers to view your screen or Streva your Vessa. This can "
              "be configured in Settings.");
    EXPECT_EQ(factory.strevaTextWithInstructorName("%@ %n %s").title(), "%@ %n %s wants to Streva your Vessa");
    // A course name from the teacher's side is no format either.
    tokens->tokens.clear();
    feature->stored = 1;
    ask(feature, context("%@ %n %s 100%"));
    EXPECT_EQ(alerts.headers(), std::vector<std::string>{"Join %@ %n %s 100%?"});
    const auto& options = alerts.service->alerts().front().options;
    EXPECT_EQ(options.string(vorn::kSystemAlertDefaultButtonKey), "Join");
    EXPECT_EQ(options.string(vorn::kSystemAlertAlternateButtonKey), "Not Now");
    EXPECT_EQ(options.boolean(vorn::kSystemAlertDontDismissOnUnlockKey), true);
    EXPECT_EQ(options.boolean(vorn::kSystemAlertDismissOnLockKey), false);
    EXPECT_EQ(alerts.service->alerts().front().flags, 3u);
    alerts.press(vorn::kSystemAlertAlternateResponse);
    loop.runUntilIdle();
}

}  // namespace
