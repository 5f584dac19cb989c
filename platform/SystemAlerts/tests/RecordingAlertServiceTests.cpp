// The recording alert service: its automatic responder, time-outs on the
// manual clock, and a cancel that answers nothing.
#include "SystemAlerts/RecordingAlertService.h"

#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingAlertService, AutomaticResponder_PressesTheButtonOfEachAlert) {
    vorn::TestRunLoop loop;
    auto alerts = std::make_shared<vorn::RecordingAlertService>();
    alerts->setAutomaticResponse(vorn::kSystemAlertAlternateResponse);
    std::vector<unsigned long> answers;
    for (int i = 0; i < 2; ++i) {
        auto handle = alerts->createNotification({});
        ASSERT_TRUE(handle);
        alerts->addResponseSource(*handle, [&](vorn::SystemAlertHandle, unsigned long f) { answers.push_back(f); });
    }
    loop.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<unsigned long>{1, 1}));
    EXPECT_FALSE(alerts->respond(1, 0));  // already answered
}

TEST(RecordingAlertService, TimeoutAnswersCancel_CancelAnswersNothing) {
    vorn::TestRunLoop loop;
    auto alerts = std::make_shared<vorn::RecordingAlertService>();
    std::vector<std::pair<vorn::SystemAlertHandle, unsigned long>> answers;
    auto record = [&](vorn::SystemAlertHandle h, unsigned long f) { answers.emplace_back(h, f); };
    auto timed = alerts->createNotification({}, 30.0, vorn::kSystemAlertPlainAlertLevel);
    auto cancelled = alerts->createNotification({}, 30.0, 0);
    ASSERT_TRUE(timed && cancelled);
    alerts->addResponseSource(*timed, record);
    alerts->addResponseSource(*cancelled, record);
    EXPECT_EQ(alerts->alert(*timed)->flags, vorn::kSystemAlertPlainAlertLevel);
    alerts->cancelNotification(*cancelled);
    loop.advanceBy(29.9);
    EXPECT_TRUE(answers.empty());
    loop.advanceBy(0.2);
    EXPECT_EQ(answers, (std::vector<std::pair<vorn::SystemAlertHandle, unsigned long>>{{*timed, vorn::kSystemAlertCancelResponse}}));
}

}  // namespace
