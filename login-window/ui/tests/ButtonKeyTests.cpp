// The window's F1 and F2 keys as the home and lock buttons: single, double
// and long presses told apart on the manual clock, routed by the
// hardware-button service to the consumer of the kind with the highest
// priority; auto-repeat and other keys.
#include "DVYHardwareButtonKeys.h"
#include "DVYHomeButtonController.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/TestRunLoop.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <string>
#include <vector>

namespace {

// What reaches the window's screens.
class KeyTarget final : public QObject {
public:
    std::vector<int> keys;
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->key());
        return QObject::event(event);
    }
};

class Recorder final : public DKHardwareButtonEventConsumer {
public:
    std::vector<std::string> presses;
    void consumeSinglePressUpForButtonKind(std::int64_t kind) override { presses.push_back("single " + std::to_string(kind)); }
    void consumeDoublePressDownForButtonKind(std::int64_t kind) override { presses.push_back("double down " + std::to_string(kind)); }
    void consumeDoublePressUpForButtonKind(std::int64_t kind) override { presses.push_back("double up " + std::to_string(kind)); }
    void consumeLongPressForButtonKind(std::int64_t kind) override { presses.push_back("long " + std::to_string(kind)); }
};

class ButtonKeys : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    vorn::ui::UITestEnvironment ui{loop};
    KeyTarget target;
    DVYHardwareButtonKeys keys;
    std::shared_ptr<Recorder> lock = std::make_shared<Recorder>(), home = std::make_shared<Recorder>(),
                              lowerHome = std::make_shared<Recorder>();
    std::vector<std::shared_ptr<DKHardwareButtonAssertion>> assertions;

    void SetUp() override {
        target.installEventFilter(&keys);
        auto& service = DKHardwareButtonService::sharedInstance();
        assertions = {service.beginConsumingPressesForButtonKind(kDKButtonKindLock, lock, 100),
                      service.beginConsumingPressesForButtonKind(kDKButtonKindHome, home, 100),
                      service.beginConsumingPressesForButtonKind(kDKButtonKindHome, lowerHome, 50)};
    }
    void key(QEvent::Type type, int code, bool autoRepeat = false) {
        QKeyEvent event(type, code, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&target, &event);
    }
    // "d" key down, "u" up, "r" an auto-repeat, a number: that many tenths of a second pass.
    void play(int code, const std::string& steps) {
        for (char step : steps) {
            if (step == 'd') key(QEvent::KeyPress, code);
            else if (step == 'u') key(QEvent::KeyRelease, code);
            else if (step == 'r') key(QEvent::KeyRelease, code, true), key(QEvent::KeyPress, code, true);
            else loop.advanceBy(0.1 * (step - '0'));
        }
    }
};

TEST_F(ButtonKeys, PressesAreToldApartOnTheClockAndGoToTheHighestPriorityConsumer) {
    struct Case {
        int key;
        std::string steps;
        std::vector<std::string> home, lock;
    };
    const Case cases[] = {
        {Qt::Key_F1, "d1u2", {}, {}},                                            // not yet: a second press may follow
        {Qt::Key_F1, "d1u3", {"single 1"}, {}},
        {Qt::Key_F1, "du2du9", {"double down 1", "double up 1"}, {}},          // at the second press, once
        {Qt::Key_F1, "d7", {}, {}},
        {Qt::Key_F1, "d8u9", {"long 1"}, {}},                                    // while held; its release adds nothing
        {Qt::Key_F1, "drrr5u3", {"single 1"}, {}},                               // auto-repeat is one press held
        {Qt::Key_F1, "du4du4", {"single 1", "single 1"}, {}},                    // too far apart for a double
        {Qt::Key_F2, "du1du9", {}, {"double down 2", "double up 2"}},
    };
    for (const Case& c : cases) {
        play(c.key, c.steps);
        EXPECT_EQ(home->presses, c.home) << c.steps;
        EXPECT_EQ(lock->presses, c.lock) << c.steps;
        play(c.key, "u9");  // whatever was left pending ends before the next case
        home->presses.clear(), lock->presses.clear();
    }
    EXPECT_TRUE(lowerHome->presses.empty());
    EXPECT_TRUE(target.keys.empty()) << "the button keys never reach a screen";

    key(QEvent::KeyPress, Qt::Key_A);
    key(QEvent::KeyPress, Qt::Key_F3);
    EXPECT_EQ(target.keys, (std::vector<int>{Qt::Key_A, Qt::Key_F3}));
    EXPECT_TRUE(home->presses.empty());
}

TEST_F(ButtonKeys, AHomeKeyDoublePressIsTheHomeControllersDoubleTap) {
    assertions.clear();  // only the window's controller consumes now
    auto controller = DVYHomeButtonController::make();
    controller->activateTapType(1);
    int posts = 0;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(DVYHomeButtonDoubleTapNofication, nullptr,
                                                                      [&](const vorn::Notification&) { ++posts; });
    play(Qt::Key_F1, "du1du9");
    EXPECT_EQ(posts, 1);
    play(Qt::Key_F1, "d1u9");  // a single press: that tap type is not activated
    EXPECT_EQ(posts, 1);
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
