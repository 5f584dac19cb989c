// The passcode keypad: styles 0, 1 and 3 complete at four digits, six digits
// and return; a failed entry resets; a back-off wait ends on the run loop's clock.
#include "LockScreen/DHUIPasscodeLockView.h"
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/ViewController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

class RecordingDelegate : public DHUIPasscodeLockViewDelegate {
public:
    void passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& v) override { entered.push_back(v.passcode()); }
    void passcodeLockViewPasscodeDidChange(DHUIPasscodeLockView&) override { ++changes; }
    void passcodeLockViewCancelButtonPressed(DHUIPasscodeLockView&) override { ++cancels; }
    void passcodeLockViewBackOffDidEnd(DHUIPasscodeLockView&) override { ++backOffEnds; }
    std::vector<std::string> entered;
    int changes = 0, cancels = 0, backOffEnds = 0;
};

struct KeypadTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<DHUIPasscodeLockView> show(int style) {
        auto root = std::make_shared<ViewController>();
        ui.show(root);
        auto keypad = DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(style);
        keypad->setFrame(root->view()->bounds());
        keypad->setDelegate(delegate);
        root->view()->addSubview(keypad);
        keypad->layoutIfNeeded();
        keypad->becomeFirstResponder();
        return keypad;
    }
};

TEST_F(KeypadTest, FourDigitStyleCompletesAtTheFourthDigitFromKeysOrTyping) {
    auto keypad = show(0);
    keypad->updateStatusText("Locked by Ms Smith", "", false);
    EXPECT_TRUE(ui.tap("Locked by Ms Smith"));
    ASSERT_TRUE(ui.tap("1"));
    ASSERT_TRUE(ui.tap("2"));
    ui.type("3x");
    EXPECT_TRUE(delegate->entered.empty());
    ui.key(Qt::Key_Backspace);
    EXPECT_EQ(keypad->passcode(), "12");
    ui.type("34");
    EXPECT_EQ(delegate->entered, std::vector<std::string>{"1234"});
    ui.type("5");  // full: no more digits
    EXPECT_EQ(keypad->passcode(), "1234");
    keypad->resetForFailedPasscode();
    EXPECT_EQ(keypad->passcode(), "");
    ui.advanceBy(0.4);  // the shake ends where it began
    EXPECT_EQ(keypad->dotsFrame().x(), keypad->bounds().midX() - 150);
    ASSERT_TRUE(ui.tap("Cancel"));
    EXPECT_EQ(delegate->cancels, 1);
}

TEST_F(KeypadTest, SixDigitAndPasswordStyles) {
    auto six = show(1);
    ui.type("12345");
    EXPECT_TRUE(delegate->entered.empty());
    ui.type("6");
    EXPECT_EQ(delegate->entered, std::vector<std::string>{"123456"});
    delegate->entered.clear();
    auto password = show(3);
    ui.type("hunter2");
    EXPECT_TRUE(delegate->entered.empty());
    ui.key(Qt::Key_Return);
    EXPECT_EQ(delegate->entered, std::vector<std::string>{"hunter2"});
    // Beside the password field the button cancels even with text typed (the field deletes by itself).
    ui.type("x");
    ASSERT_TRUE(ui.tap("Cancel"));
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_FALSE(DHUIPasscodeLockViewFactory::passcodeLockViewForStyle(2));
}

// Right to left the password's Cancel sits left of its field; the digit keys keep their order.
TEST_F(KeypadTest, RightToLeftPutsThePasswordsCancelBeforeItsField) {
    struct Restore {
        ~Restore() { Application::shared().setLayoutDirection(LayoutDirection::LeftToRight); }
    } restore;
    auto password = show(3), digits = show(0);
    const auto frameOf = [](View& root, const std::string& name) {
        auto view = AppHarness::findView(root, name);
        return view ? view->frame() : Rect();
    };
    const Rect cancel = frameOf(*password, "Cancel");
    EXPECT_EQ(cancel, Rect(password->bounds().midX() + 170, cancel.y(), 90, 40));
    const Rect one = frameOf(*digits, "1");
    Application::shared().setLayoutDirection(LayoutDirection::RightToLeft);
    password->layoutIfNeeded();
    digits->layoutIfNeeded();
    EXPECT_EQ(frameOf(*password, "Cancel"), Rect(password->bounds().midX() - 260, cancel.y(), 90, 40));
    EXPECT_EQ(frameOf(*digits, "1"), one);
}

TEST_F(KeypadTest, BackOffWaitKeepsKeysOffUntilItEnds) {
    auto keypad = show(0);
    keypad->setBackOffWait(60);
    ui.type("1234");
    EXPECT_EQ(keypad->passcode(), "");
    ui.advanceBy(59.999);
    EXPECT_TRUE(keypad->isBackingOff());
    ui.advanceBy(0.001);
    EXPECT_FALSE(keypad->isBackingOff());
    EXPECT_EQ(delegate->backOffEnds, 1);
    ui.type("1234");
    EXPECT_EQ(delegate->entered, std::vector<std::string>{"1234"});
}

}  // namespace
