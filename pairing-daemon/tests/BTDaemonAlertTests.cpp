// System alerts: what is shown, who hears the answer, cancelling and failures.
#include "BTDaemonAlert.h"

#include "SystemAlerts/RecordingAlertService.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

namespace {

class AlertTest : public ::testing::Test {
public:
    vorn::TestRunLoop loop;
    std::shared_ptr<vorn::RecordingAlertService> service = std::make_shared<vorn::RecordingAlertService>();
    std::vector<std::pair<BTDaemonAlert*, unsigned long>> answers;

    std::shared_ptr<BTDaemonAlert> alert(const char* title) {
        return BTDaemonAlert::alertWithTitle(service, title, "Message", "Cancel", "OK");
    }
    BTDaemonAlertResponse::Handler handler() {
        return [this](const std::shared_ptr<BTDaemonAlert>& a, unsigned long flags) { answers.push_back({a.get(), flags}); };
    }
};

TEST_F(AlertTest, Present_ShowsTextsAsATopMostSuperModalAlert) {
    auto a = BTDaemonAlert::alertWithTitle(service, "Title", std::nullopt, "Cancel", "OK");
    ASSERT_TRUE(a->presentAlert(handler()));
    const auto& options = service->alerts().front().options;
    EXPECT_EQ(options, (vorn::Dictionary{{vorn::kSystemAlertTopMostKey, true},
                                         {vorn::kSystemAlertDismissOnLockKey, false},
                                         {vorn::kSystemAlertDontDismissOnUnlockKey, true},
                                         {vorn::kSystemAlertSuperModalKey, true},
                                         {vorn::kSystemAlertHeaderKey, "Title"},
                                         {vorn::kSystemAlertDefaultButtonKey, "Cancel"},
                                         {vorn::kSystemAlertAlternateButtonKey, "OK"}}));
    EXPECT_TRUE(a->isLive());
}

TEST_F(AlertTest, TwoLiveAlerts_EachAnswerReachesItsOwnHandler) {
    auto first = alert("First");
    auto second = alert("Second");
    ASSERT_TRUE(first->presentAlert(handler()));
    ASSERT_TRUE(second->presentAlert(handler()));
    auto handles = service->liveAlerts();
    ASSERT_EQ(handles.size(), 2u);
    service->respond(handles[1], 1);
    service->respond(handles[0], 0);
    loop.runUntilIdle();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::make_pair(second.get(), 1ul));
    EXPECT_EQ(answers[1], std::make_pair(first.get(), 0ul));
    EXPECT_FALSE(first->isLive());
    EXPECT_TRUE(service->alerts()[0].released);
}

TEST_F(AlertTest, Cancelled_HandlerNeverCalled) {
    auto a = alert("A");
    ASSERT_TRUE(a->presentAlert(handler()));
    auto handle = service->liveAlerts().front();
    service->respond(handle, 1);  // pressed, but withdrawn before the answer is delivered
    a->cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(service->alerts().front().cancelled);
    EXPECT_TRUE(service->alerts().front().released);
    EXPECT_FALSE(a->isLive());
}

TEST_F(AlertTest, CancelWhenNotLive_DoesNothing) {
    auto a = alert("A");
    a->cancel();
    ASSERT_TRUE(a->presentAlert(handler()));
    service->respond(service->liveAlerts().front(), 1);
    loop.runUntilIdle();
    a->cancel();
    EXPECT_FALSE(service->alerts().front().cancelled);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(AlertTest, CreateFails_ReportedAndNothingRegistered) {
    std::size_t before = BTDaemonAlert::liveAlertCount();
    service->failNextCreate();
    EXPECT_FALSE(alert("A")->presentAlert(handler()));
    EXPECT_EQ(BTDaemonAlert::liveAlertCount(), before);
}

TEST_F(AlertTest, SourceFails_NotificationReleased) {
    std::size_t before = BTDaemonAlert::liveAlertCount();
    service->failNextSource();
    EXPECT_FALSE(alert("A")->presentAlert(handler()));
    EXPECT_EQ(BTDaemonAlert::liveAlertCount(), before);
    ASSERT_EQ(service->alerts().size(), 1u);
    EXPECT_TRUE(service->alerts().front().released);
}

}  // namespace
