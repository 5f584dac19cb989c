// The keyboard model follows the first responder; two-finger gestures
// measure their touches.
#include "Foundation/NotificationCenter.h"
#include "UI/GestureRecognizer.h"
#include "UI/Keyboard.h"
#include "UI/TextField.h"
#include "UI/ViewController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <QPointingDevice>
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
    std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());  // ours to delete
    QPointingDevice* device = owned.get();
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

#include "UI/EditMenu.h"

namespace {

class CopyableView : public View {
public:
    using View::View;
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformEditAction(EditAction a) const override { return a == EditAction::Copy; }
    void performEditAction(EditAction a) override {
        if (a == EditAction::Copy) Pasteboard::general().setString("photo-7");
    }
};

TEST_F(KeyboardTest, EditMenuOffersWhatTheFirstResponderCanDoAndPerformsIt) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto photo = std::make_shared<CopyableView>(Rect(100, 100, 200, 200));
    root->view()->addSubview(photo);
    EXPECT_FALSE(EditMenu::shared().showMenu(*photo, Rect(100, 80, 1, 1), false));  // not first responder yet
    ASSERT_TRUE(photo->becomeFirstResponder());
    ASSERT_TRUE(EditMenu::shared().showMenu(*photo, Rect(100, 80, 1, 1), true));
    EXPECT_TRUE(EditMenu::shared().isMenuVisible());
    EXPECT_EQ(EditMenu::shared().shownActions(), std::vector{EditAction::Copy});
    ui.advanceBy(0.15);  // faded in
    EXPECT_FALSE(ui.tap("Paste"));
    std::size_t before = Pasteboard::general().changeCount();
    ASSERT_TRUE(ui.tap("Copy"));
    EXPECT_EQ(Pasteboard::general().string(), "photo-7");
    EXPECT_EQ(Pasteboard::general().changeCount(), before + 1);
    ui.advanceBy(0.15);
    EXPECT_FALSE(EditMenu::shared().isMenuVisible());
}

}  // namespace
