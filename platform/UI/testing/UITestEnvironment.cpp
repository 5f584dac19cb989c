#include "UI/testing/UITestEnvironment.h"

#include "UI/LeakSuppressions.h"

#include "Foundation/FileUtilities.h"
#include "UI/Animation.h"
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/Keyboard.h"
#include "UI/View.h"
#include "UI/Screen.h"
#include "UI/Snapshot.h"
#include "UI/ViewController.h"
#include "UI/Window.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorn::ui {

UITestEnvironment::UITestEnvironment(TestRunLoop& loop, Size screen) : loop_(loop) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Screen::main().setSize(screen);
    Application::shared();
    if (View* responder = Application::shared().firstResponder()) responder->resignFirstResponder();
    Keyboard::shared().hide();
    Animator::setFinishesAtOnceForTesting(false);
    Animator::setAnimationsEnabled(true);
}

UITestEnvironment::~UITestEnvironment() {
    Animator::finishAll();
    if (window_) window_->widget()->hide();
    window_.reset();
    settle();
}

void UITestEnvironment::settle() { Application::shared().settle(); }

void UITestEnvironment::advanceBy(double seconds) {
    settle();
    loop_.advanceBy(seconds);
    settle();
}

std::shared_ptr<Window> UITestEnvironment::show(std::shared_ptr<ViewController> root) {
    window_ = std::make_shared<Window>(Screen::main().bounds());
    window_->setRootViewController(std::move(root));
    window_->makeKeyAndVisible();
    settle();
    return window_;
}

bool UITestEnvironment::tap(const std::string& name) {
    Window* window = Application::shared().keyWindow();
    if (!window) return false;
    auto view = AppHarness::findView(*window, name);
    if (!view) return false;
    return tap(*view);
}

bool UITestEnvironment::tap(View& view) {
    bool ok = AppHarness::tap(view);
    settle();
    return ok;
}

void UITestEnvironment::type(const std::string& text) {
    if (View* responder = Application::shared().firstResponder())
        QTest::keyClicks(responder->keyInputWidget(), QString::fromStdString(text));
    settle();
}

void UITestEnvironment::key(int qtKey) {
    if (View* responder = Application::shared().firstResponder())
        QTest::keyClick(responder->keyInputWidget(), Qt::Key(qtKey));
    settle();
}

std::string UITestEnvironment::snapshot(View& view, const std::string& name) {
    const char* build = std::getenv("VORN_TEST_BINARY_DIR");
    std::string base = std::string(build ? build : ".") + "/snapshots/tests";
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = base + "/" + (info ? std::string(info->test_suite_name()) + "." + info->name() : "misc");
    if (!createDirectory(base, 0755) || !createDirectory(folder, 0755)) return {};
    std::string path = folder + "/" + name + ".png";
    return Snapshot::writePNG(view, path) ? path : std::string();
}

}  // namespace vorn::ui
