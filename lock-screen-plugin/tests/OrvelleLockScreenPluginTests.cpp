// The OrvelleLockScreen bundle in the lock-screen host, in this process: the
// host loads it with dlopen when OrvelleKit's platform host writes the
// activation file, exactly as lockscreenhost does; typing goes through QTest.
// A sleeping child process stands for pupild.
#include "../../platform/KIP/tests/KIPTestSupport.h"
#include "LockScreenTestSupport.h"

#include "Foundation/Bundle.h"
#include "Foundation/TestRunLoop.h"
#include "KIP/SystemNotificationCenter.h"
#include "LockScreen/DHLockScreenPluginController.h"
#include "LockScreen/DHLockScreenPluginService.h"
#include "LockScreen/DHLockScreenPluginViewController.h"
#include "LockScreen/DHUIPasscodeLockView.h"
#include "LockScreenHost.h"
#include "LockScreenHostController.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKLockScreenHost.h"
#include "UI/Application.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/StackView.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace vorn::ui;
using lockscreen::test::buildFolder;
using lockscreen::test::openPidfdCount;
using vorn::test::ChildProcess;
using vorn::test::TemporaryRoot;

namespace {

constexpr const char* kBundle = "OrvelleLockScreen";
constexpr const char* kDidAppear = "com.quorvin.pupild.lockScreenPluginDidAppear";
constexpr const char* kWantsDismissal = "com.quorvin.pupild.lockScreenPluginWantsDismissal";
constexpr const char* kTerminated = "Unloading pupild lock screen plugin because pupild was terminated";

template <class T>
void collect(View& view, std::vector<T*>& out) {
    if (auto* match = dynamic_cast<T*>(&view)) out.push_back(match);
    for (auto& sub : view.subviews()) collect(*sub, out);
}

template <class T>
std::vector<T*> all(View& root) {
    std::vector<T*> out;
    collect(root, out);
    return out;
}

struct LockScreenPluginTest : ::testing::Test {
    vorn::TestRunLoop loop;
    TemporaryRoot root;
    UITestEnvironment ui{loop};
    ChildProcess pupild{{"/bin/sleep", "60"}};  // stands for pupild's process
    vorn::SystemNotificationCenter& center = vorn::SystemNotificationCenter::shared();
    std::shared_ptr<LockScreenHostController> screen = std::make_shared<LockScreenHostController>();
    std::shared_ptr<LockScreenHost> host;
    std::shared_ptr<Window> window;
    std::map<std::string, int> posts;
    int disables = 0;
    std::vector<vorn::SystemNotificationCenter::Token> tokens;
    int pidfdsBefore = 0;

    void SetUp() override {
        ASSERT_GT(pupild.pid(), 0);
        for (const char* name : {kDidAppear, kWantsDismissal}) {
            auto token = center.registerObserver(name, nullptr, [this](const vorn::SystemNotification& n) { ++posts[n.name]; });
            ASSERT_TRUE(token);
            tokens.push_back(*token);
        }
        window = ui.show(screen);
        host = std::make_shared<LockScreenHost>(screen);
        ASSERT_TRUE(host->start());
        // Counts the plug-in's requests, then lets the host handle them as it does.
        DHLockScreenPluginService::setHostHandler([this](const std::string& bundle, const std::optional<vorn::Dictionary>& context) {
            ++disables;
            EXPECT_EQ(bundle, kBundle);
            EXPECT_FALSE(context.has_value());
            return host->disable(bundle);
        });
        pidfdsBefore = openPidfdCount();
    }
    void TearDown() override {
        host->stop();
        for (auto token : tokens) center.cancel(token);
    }

    vorn::Dictionary context(std::optional<std::string> label, std::optional<std::string> passcode) {
        vorn::Dictionary c{{"pupildPID", std::int64_t(pupild.pid())}};
        if (label) c.set("lockedByLabel", vorn::Value(*label));
        if (passcode) c.set("passcode", vorn::Value(*passcode));
        return c;
    }
    void lock(const vorn::Dictionary& activation) {
        ASSERT_TRUE(OVKLockScreenHost::platformHost()->enablePlugin(kBundle, activation));
        ui.settle();
    }
    void unlock() {
        ASSERT_TRUE(OVKLockScreenHost::platformHost()->disablePlugin(kBundle));
        ui.settle();
    }
    std::shared_ptr<ViewController> plugin() const {
        return screen->childViewControllers().empty() ? nullptr : screen->childViewControllers().front();
    }
    DHUIPasscodeLockView* keypad() {
        auto found = all<DHUIPasscodeLockView>(*window);
        return found.size() == 1 ? found.front() : nullptr;
    }
    StackView* stack() {
        auto found = all<StackView>(*window);
        return found.size() == 1 ? found.front() : nullptr;
    }
    Label* stackLabel() {
        auto* s = stack();
        return s && s->arrangedSubviews().size() == 2 ? dynamic_cast<Label*>(s->arrangedSubviews()[1].get()) : nullptr;
    }
    // The screen going dark and coming back: the lock screen disappears and appears again.
    void screenOffAndOn() {
        screen->beginAppearanceTransition(false, false);
        screen->endAppearanceTransition();
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
        ui.settle();
    }
    void typeWrong(int times) {
        for (int i = 0; i < times; ++i) ui.type("0000");
    }
};

TEST_F(LockScreenPluginTest, EachContextGivesTheKeypadOrTheLockSymbolWithItsText) {
    auto colour = Color::named("LockScreenInfo", buildFolder() + "/bundles/lockscreen/OrvelleLockScreen.bundle/Resources");
    ASSERT_TRUE(colour) << "the bundle's Colors.plist has no LockScreenInfo";
    struct Case {
        const char* what;
        vorn::Dictionary activation;
        bool keypad;
        std::string text;
    };
    const Case cases[] = {
        {"four digits", context("Room 4B", "1234"), true, "Room 4B"},
        {"four digits, empty label", context("", "1234"), true, "Locked"},
        {"four characters that are not digits", context("Room 4B", "１２３４"), true, "Room 4B"},
        {"six digits", context("Ms Smith", "123456"), false, "Ms Smith"},
        {"no passcode", context("Ms Smith", std::nullopt), false, "Ms Smith"},
        {"empty passcode, no label", context(std::nullopt, ""), false, "Locked"},
        {"values that are not strings",
         vorn::Dictionary{{"pupildPID", std::int64_t(pupild.pid())}, {"lockedByLabel", std::int64_t(42)}, {"passcode", std::int64_t(1234)}},
         false, "Locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lock(c.activation);
        ASSERT_TRUE(host->isShowing(kBundle));
        if (c.keypad) {
            auto* k = keypad();
            ASSERT_TRUE(k);
            EXPECT_FALSE(stack());
            EXPECT_EQ(k->style(), 0);
            EXPECT_EQ(k->statusText(), c.text);
            EXPECT_TRUE(k->backgroundColor().isClear());
            EXPECT_EQ(k->autoresizingMask(), 18u);
            EXPECT_EQ(k->frame(), Screen::main().bounds());
            EXPECT_TRUE(k->isFirstResponder());
            EXPECT_TRUE(plugin()->view()->backgroundColor().isClear());  // the lock screen shows through
        } else {
            EXPECT_FALSE(keypad());
            auto* label = stackLabel();
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), c.text);
            EXPECT_EQ(label->accessibilityValue(), c.text);
            EXPECT_TRUE(label->accessibilityTraits() & AccessibilityTrait::StaticText);
            EXPECT_EQ(label->font(), Font::preferredFont(TextStyle::Title1));
            EXPECT_EQ(label->textColor(), colour);
            EXPECT_EQ(label->numberOfLines(), 0);
            // The Part's constraints: 256 x 256, centred, its centre 20 points above the view's; 20 from each side.
            auto* image = dynamic_cast<ImageView*>(stack()->arrangedSubviews()[0].get());
            ASSERT_TRUE(image);
            EXPECT_EQ(image->contentMode(), ContentMode::ScaleAspectFit);
            EXPECT_EQ(image->tintColor(), *colour);
            Rect inView = image->convertRect(image->bounds(), plugin()->view().get());
            EXPECT_EQ(inView, Rect(384, 236, 256, 256));
            EXPECT_EQ(stack()->frame().x(), 20);
            EXPECT_EQ(stack()->frame().width(), 984);
            Rect labelInView = label->convertRect(label->bounds(), plugin()->view().get());
            EXPECT_EQ(labelInView.y(), 236 + 256 + 32);
        }
        unlock();
        EXPECT_FALSE(host->isShowing(kBundle));
    }
    EXPECT_EQ(disables, 0);
}

TEST_F(LockScreenPluginTest, TheRightPasscodePostsOneDismissalAndAWrongOneResetsTheKeypad) {
    vorn::LogSystem::setPrivateLoggingEnabled(true);  // a passcode would show even as a private value
    vorn::LogCapture log(vorn::LogLevel::Debug);
    lock(context("Room 4B", "1234"));
    ASSERT_TRUE(keypad());
    ui.type("0000");
    EXPECT_EQ(posts[kWantsDismissal], 0);
    EXPECT_EQ(keypad()->passcode(), "");
    ui.type("12");
    EXPECT_EQ(posts[kWantsDismissal], 0);
    ui.type("34");
    EXPECT_EQ(posts[kWantsDismissal], 1);
    EXPECT_EQ(keypad()->passcode(), "");  // compared and dropped
    EXPECT_EQ(posts[kDidAppear], 1);
    vorn::LogSystem::setPrivateLoggingEnabled(false);
    for (std::string message : log.messages()) {
        // A process id may hold the same digits: only the rest of the text counts.
        for (std::string pid = std::to_string(pupild.pid()); message.find(pid) != std::string::npos;)
            message.erase(message.find(pid), pid.size());
        EXPECT_EQ(message.find("1234"), std::string::npos) << message;
        EXPECT_EQ(message.find("0000"), std::string::npos) << message;
    }
}

TEST_F(LockScreenPluginTest, ThreeAppearancesPostThreeTimesWithOneViewAndOneWatch) {
    lock(context("Room 4B", "1234"));
    auto* first = keypad();
    ASSERT_TRUE(first);
    screenOffAndOn();
    screenOffAndOn();
    EXPECT_EQ(posts[kDidAppear], 3);
    EXPECT_EQ(all<DHUIPasscodeLockView>(*window).size(), 1u);
    EXPECT_EQ(keypad(), first);
    EXPECT_EQ(openPidfdCount(), pidfdsBefore + 1);
}

TEST_F(LockScreenPluginTest, AnswersTheHostAsTheLockScreenExpects) {
    lock(context("Room 4B", "1234"));
    auto controller = DHLockScreenPluginRegistry::shared().make("OrvelleLockScreenPluginController");
    ASSERT_TRUE(controller);
    auto viewController = controller->pluginViewController();
    ASSERT_TRUE(viewController);
    EXPECT_EQ(dynamic_cast<DHLockScreenPluginController*>(viewController.get()), controller.get());  // the controller itself
    EXPECT_EQ(controller->pluginPriority(), 500);
    EXPECT_TRUE(controller->pluginAnimatesAppearanceTransition(true));
    EXPECT_TRUE(controller->pluginAnimatesAppearanceTransition(false));
    auto appearance = controller->pluginAppearance();
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->presentationStyle(), 1);
    EXPECT_EQ(appearance->restrictedCapabilities(), ~std::uint64_t(0));
    EXPECT_EQ(appearance->backgroundStyle(), 1);
    EXPECT_EQ(appearance->notificationBehavior(), 1);
    EXPECT_NE(controller->pluginAppearance(), appearance);  // a new one each time

    auto* answers = dynamic_cast<DHLockScreenPluginViewController*>(viewController.get());
    ASSERT_TRUE(answers);
    using Answer = std::function<bool(DHLockScreenPluginViewController&)>;
    const std::pair<const char*, std::pair<Answer, bool>> table[] = {
        {"allowsUnlocking", {&DHLockScreenPluginViewController::allowsUnlocking, false}},
        {"viewWantsFullscreenLayout", {&DHLockScreenPluginViewController::viewWantsFullscreenLayout, true}},
        {"shouldShowLockStatusBarTime", {&DHLockScreenPluginViewController::shouldShowLockStatusBarTime, true}},
        {"allowsNotificationCenter", {&DHLockScreenPluginViewController::allowsNotificationCenter, false}},
        {"allowsControlCenter", {&DHLockScreenPluginViewController::allowsControlCenter, false}},
        {"allowsTimer", {&DHLockScreenPluginViewController::allowsTimer, false}},
        {"allowsLockScreenHint", {&DHLockScreenPluginViewController::allowsLockScreenHint, false}},
        {"showDate", {&DHLockScreenPluginViewController::showDate, true}},
        {"showDateView", {&DHLockScreenPluginViewController::showDateView, true}},
        {"showStatusBar", {&DHLockScreenPluginViewController::showStatusBar, true}},
        {"allowsLockScreenCamera", {&DHLockScreenPluginViewController::allowsLockScreenCamera, false}},
        {"allowsLockScreenMediaControls", {&DHLockScreenPluginViewController::allowsLockScreenMediaControls, false}},
        {"allowsPhotoSlideshow", {&DHLockScreenPluginViewController::allowsPhotoSlideshow, false}},
        {"allowsParlo", {&DHLockScreenPluginViewController::allowsParlo, false}},
        {"wantsFingroAutoUnlock", {&DHLockScreenPluginViewController::wantsFingroAutoUnlock, false}},
        {"allowsLogout", {&DHLockScreenPluginViewController::allowsLogout, false}},
        {"canShowWhileLocked", {&DHLockScreenPluginViewController::canShowWhileLocked, true}},
    };
    std::string recorded = host->answers(kBundle);
    for (const auto& [name, answer] : table) {
        EXPECT_EQ(answer.first(*answers), answer.second) << name;
        EXPECT_NE(recorded.find(std::string(name) + (answer.second ? " YES" : " NO")), std::string::npos) << name;
    }
    EXPECT_NE(recorded.find("presentation style 1, restricted capabilities 0xffffffffffffffff, background style 1"),
              std::string::npos) << recorded;
}

TEST_F(LockScreenPluginTest, ALaterActivationShowsItsOwnContext) {
    // A new label updates the text in place.
    lock(context("Room 4B", "1234"));
    auto* k = keypad();
    ASSERT_TRUE(k);
    lock(context("Room 5C", "4321"));
    EXPECT_EQ(keypad(), k);
    EXPECT_EQ(k->statusText(), "Room 5C");
    ui.type("4321");
    EXPECT_EQ(posts[kWantsDismissal], 1);  // the new passcode holds

    // The keypad gives way to the lock symbol, and back.
    lock(context("Ms Smith", std::nullopt));
    EXPECT_FALSE(keypad());
    ASSERT_TRUE(stackLabel());
    EXPECT_EQ(stackLabel()->text(), "Ms Smith");
    lock(context("Mr Jones", std::nullopt));
    ASSERT_TRUE(stackLabel());
    EXPECT_EQ(stackLabel()->text(), "Mr Jones");
    EXPECT_EQ(stackLabel()->accessibilityValue(), "Mr Jones");
    lock(context("", "2468"));
    EXPECT_FALSE(stack());
    ASSERT_TRUE(keypad());
    EXPECT_EQ(keypad()->statusText(), "Locked");
    ui.type("2468");
    EXPECT_EQ(posts[kWantsDismissal], 2);
    EXPECT_EQ(posts[kDidAppear], 1);  // shown once throughout
    EXPECT_EQ(openPidfdCount(), pidfdsBefore + 1);
}

TEST_F(LockScreenPluginTest, FiveWrongPasscodesTurnTheKeypadOffForAMinuteThenLonger) {
    lock(context("Room 4B", "1234"));
    ASSERT_TRUE(keypad());
    typeWrong(4);
    EXPECT_FALSE(keypad()->isBackingOff());
    typeWrong(1);
    EXPECT_TRUE(keypad()->isBackingOff());
    EXPECT_EQ(keypad()->statusText(), "Room 4B");
    EXPECT_EQ(keypad()->statusSubtitle(), "Try again in 1 minute");
    ui.advanceBy(59);
    ui.type("1234");  // the sixth try, refused
    EXPECT_EQ(posts[kWantsDismissal], 0);
    ui.advanceBy(1);
    EXPECT_FALSE(keypad()->isBackingOff());
    EXPECT_EQ(keypad()->statusSubtitle(), "");
    typeWrong(1);  // the sixth wrong one: two minutes
    EXPECT_EQ(keypad()->statusSubtitle(), "Try again in 2 minutes");
    ui.advanceBy(119);
    EXPECT_TRUE(keypad()->isBackingOff());
    ui.advanceBy(1);
    ui.type("1234");  // taken
    EXPECT_EQ(posts[kWantsDismissal], 1);
    // The right passcode gave back the free attempts.
    typeWrong(4);
    EXPECT_FALSE(keypad()->isBackingOff());
}

TEST_F(LockScreenPluginTest, TheWaitDoublesUpToAQuarterOfAnHourAndANewActivationEndsIt) {
    lock(context("Room 4B", "1234"));
    const double waits[] = {60, 120, 240, 480, 900, 900};
    typeWrong(4);
    for (double wait : waits) {
        typeWrong(1);
        ASSERT_TRUE(keypad()->isBackingOff());
        ui.advanceBy(wait - 1);
        EXPECT_TRUE(keypad()->isBackingOff()) << wait;
        ui.advanceBy(1);
        EXPECT_FALSE(keypad()->isBackingOff()) << wait;
    }
    typeWrong(1);
    ASSERT_TRUE(keypad()->isBackingOff());
    lock(context("Room 4B, again", "1234"));  // the teacher locks anew
    EXPECT_FALSE(keypad()->isBackingOff());
    typeWrong(4);
    EXPECT_FALSE(keypad()->isBackingOff());
    ui.type("1234");
    EXPECT_EQ(posts[kWantsDismissal], 1);
}

TEST_F(LockScreenPluginTest, PupildEndingDisablesTheBundleOnceAndLeavesNoWatch) {
    vorn::LogCapture log;
    lock(context("Room 4B", "1234"));
    ASSERT_TRUE(host->isShowing(kBundle));
    EXPECT_EQ(openPidfdCount(), pidfdsBefore + 1);
    std::weak_ptr<ViewController> controller = plugin();
    pupild.kill();
    EXPECT_TRUE(loop.runUntil([&] { return disables > 0; }, 10.0));
    ui.settle();
    EXPECT_EQ(disables, 1);
    EXPECT_TRUE(log.contains(kTerminated));
    EXPECT_FALSE(host->isShowing(kBundle));
    EXPECT_FALSE(vorn::fileExists(OVKLockScreenHost::pluginFilePath(kBundle)));
    EXPECT_TRUE(controller.expired());
    EXPECT_EQ(openPidfdCount(), pidfdsBefore);
}

TEST_F(LockScreenPluginTest, AControllerReleasedBeforePupildEndsDisablesNothing) {
    vorn::LogCapture log;
    lock(context("Room 4B", std::nullopt));
    std::weak_ptr<ViewController> controller = plugin();
    ASSERT_FALSE(controller.expired());
    unlock();
    EXPECT_TRUE(controller.expired());
    EXPECT_EQ(openPidfdCount(), pidfdsBefore);
    pupild.kill();
    ui.settle();
    EXPECT_EQ(disables, 0);
    EXPECT_FALSE(log.contains(kTerminated));
}

TEST_F(LockScreenPluginTest, ALockThatNoDaemonCanEndGoesAtOnce) {
    ChildProcess gone({"/bin/sleep", "60"});
    pid_t gonePid = gone.pid();
    ASSERT_GT(gonePid, 0);
    gone.kill();  // and reaped: its pid names no process now
    struct Case {
        const char* what;
        std::optional<vorn::Value> pid;
    };
    const Case cases[] = {
        {"no pupildPID", std::nullopt},
        {"pid 0", vorn::Value(std::int64_t(0))},
        {"a negative pid", vorn::Value(std::int64_t(-1))},
        {"a pid as text", vorn::Value(std::to_string(pupild.pid()))},
        {"a Boolean", vorn::Value(true)},
        {"a process that ended", vorn::Value(std::int64_t(gonePid))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorn::LogCapture log;
        disables = 0;
        vorn::Dictionary activation{{"lockedByLabel", "Room 4B"}, {"passcode", "1234"}};
        if (c.pid) activation.set("pupildPID", *c.pid);
        lock(activation);
        EXPECT_EQ(disables, 1);
        EXPECT_TRUE(log.containsSubstring("Unloading pupild lock screen plugin because pupild (process ")) << c.what;
        EXPECT_FALSE(host->isShowing(kBundle));
        EXPECT_FALSE(vorn::fileExists(OVKLockScreenHost::pluginFilePath(kBundle)));
        EXPECT_EQ(openPidfdCount(), pidfdsBefore);
    }
}

TEST_F(LockScreenPluginTest, APidGivenAsARealNumberIsWatched) {
    lock(vorn::Dictionary{{"pupildPID", double(pupild.pid())}, {"lockedByLabel", "Room 4B"}});
    EXPECT_TRUE(host->isShowing(kBundle));
    EXPECT_EQ(disables, 0);
    EXPECT_EQ(openPidfdCount(), pidfdsBefore + 1);
}

}  // namespace
