#include "PUPActivityUI.h"

#include "DeviceServices/DSStatusBarServer.h"
#include "Foundation/Assert.h"
#include "Foundation/Immortal.h"
#include "Log/Log.h"

namespace {
const vorn::Logger& uiLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "ActivityUI");
    return log;
}
void report(const vorn::Expected<void>& done, const char* what) {
    if (!done) uiLog().error("Failed to %{public}s: %{public}@", what, done.error().description());
}
}  // namespace

PUPActivityUI& PUPActivityUI::sharedInstance() {
    static vorn::Immortal<PUPActivityUI> instance;  // lives for the process
    return instance.value;
}

void PUPActivityUI::showActiveConnection() {
    VORN_ASSERT_MAIN_THREAD();
    if (activeConnectionIndicatorVisible_) return;
    activeConnectionIndicatorVisible_ = true;
    report(vorn::DSStatusBarServer::addStatusBarItem(kActiveConnectionStatusBarItem), "show the active connection indicator");
}

void PUPActivityUI::hideActiveConnection() {
    VORN_ASSERT_MAIN_THREAD();
    if (!activeConnectionIndicatorVisible_) return;
    activeConnectionIndicatorVisible_ = false;
    report(vorn::DSStatusBarServer::removeStatusBarItem(kActiveConnectionStatusBarItem), "hide the active connection indicator");
}

void PUPActivityUI::showScreenObserve() {
    VORN_ASSERT_MAIN_THREAD();
    if (screenObserveIndicatorVisible_) return;
    screenObserveIndicatorVisible_ = true;
    uiLog().info("Showing the screen observation indicator");
    report(vorn::DSStatusBarServer::addStatusBarItem(kScreenObserveStatusBarItem), "show the screen observation indicator");
    report(vorn::DSStatusBarServer::addStyleOverride(kScreenObserveStyleOverride), "add the screen observation style");
}

void PUPActivityUI::hideScreenObserve() {
    VORN_ASSERT_MAIN_THREAD();
    if (!screenObserveIndicatorVisible_) return;
    screenObserveIndicatorVisible_ = false;
    uiLog().info("Hiding the screen observation indicator");
    report(vorn::DSStatusBarServer::removeStatusBarItem(kScreenObserveStatusBarItem), "hide the screen observation indicator");
    report(vorn::DSStatusBarServer::removeStyleOverride(kScreenObserveStyleOverride), "remove the screen observation style");
}
