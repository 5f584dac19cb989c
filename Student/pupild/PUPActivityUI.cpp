#include "PUPActivityUI.h"

#include "Log/Log.h"

#include <atomic>

namespace {
std::atomic<bool> visible{false};
const vorn::Logger& uiLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "ActivityUI");
    return log;
}
}  // namespace

void PUPActivityUI::showScreenObserveIndicator() {
    if (!visible.exchange(true)) uiLog().info("Showing the screen observation indicator");
}

void PUPActivityUI::hideScreenObserveIndicator() {
    if (visible.exchange(false)) uiLog().info("Hiding the screen observation indicator");
}

bool PUPActivityUI::isScreenObserveIndicatorVisible() { return visible.load(); }
