// The keyboard model follows the first responder; two-finger gestures
// measure their touches.
#include "Foundation/NotificationCenter.h"
#include "UI/GestureRecognizer.h"
#include "UI/Keyboard.h"
#include "UI/TextField.h"
#include "UI/ViewController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vorn::ui;

namespace {

struct KeyboardTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
};

TEST_F(KeyboardTest, ShowsForATextInputAndTheReturnKeyWaitsForText) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    std::vector<std::string> notices;
    auto& center = vorn::NotificationCenter::defaultCenter();
    auto shown = center.addObserver(VornKeyboardDidShowNotification, nullptr, [&](const vorn::Notification&) { notices.push_back("show"); });
    auto hidden = center.addObserver(VornKeyboardDidHideNotification, nullptr, [&](const vorn::Notification&) { notices.push_back("hide"); });
    auto field = std::make_shared<TextField>(Rect(10, 10, 200, 34));
    TextInputTraits traits;
    traits.enablesReturnKeyAutomatically = true;
    traits.returnKeyType = ReturnKeyType::Join;
    field->setTextInputTraits(traits);
    root->view()->addSubview(field);
    field->becomeFirstResponder();
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(Keyboard::shared().traits().returnKeyType, ReturnKeyType::Join);
    EXPECT_FALSE(Keyboard::shared().isReturnKeyEnabled());
    EXPECT_EQ(Keyboard::shared().frame().maxY(), 768);
    ui.type("x");
    EXPECT_TRUE(Keyboard::shared().isReturnKeyEnabled());
    field->removeFromSuperview();  // its first responder goes with it
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(notices, (std::vector<std::string>{"show", "hide"}));
    center.removeObserver(shown);
    center.removeObserver(hidden);
}

TEST_F(KeyboardTest, PinchAndRotationMeasureTwoTouches) {
    auto root = std::make_shared<ViewController>();
    auto window = ui.show(root);
    auto target = std::make_shared<View>(Rect(0, 0, 600, 600));
    root->view()->addSubview(target);
    double scale = 0, rotation = 0;
    auto pinch = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) { scale = static_cast<PinchGestureRecognizer&>(g).scale(); });
    auto rotate = std::make_shared<RotationGestureRecognizer>([&](GestureRecognizer& g) { rotation = static_cast<RotationGestureRecognizer&>(g).rotation(); });
    target->addGestureRecognizer(pinch);
    target->addGestureRecognizer(rotate);
    auto* device = QTest::createTouchDevice();
    QWidget* w = target->widget();
    QTest::touchEvent(w, device).press(0, QPoint(200, 300)).press(1, QPoint(300, 300));
    QTest::touchEvent(w, device).move(0, QPoint(150, 300)).move(1, QPoint(350, 300));
    EXPECT_NEAR(scale, 2.0, 1e-9);
    QTest::touchEvent(w, device).move(0, QPoint(250, 200)).move(1, QPoint(250, 400));
    EXPECT_NEAR(rotation, std::numbers::pi / 2, 1e-9);
    QTest::touchEvent(w, device).release(0, QPoint(250, 200)).release(1, QPoint(250, 400));
    EXPECT_EQ(pinch->state(), GestureState::Ended);
    EXPECT_EQ(rotate->state(), GestureState::Ended);
}

}  // namespace
