#include "UI/DisplayCommit.h"

#include "Foundation/RunLoop.h"
#include "UI/Application.h"
#include "UI/Window.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace vorn::ui {

namespace {

std::vector<std::function<void()>> gPending;
bool gScheduled = false;
std::uint64_t gCommits = 0;

void commit() {
    gScheduled = false;
    if (Application::hasShared())
        for (Window* window : Application::shared().windows())
            if (QWidget* widget = window->widget(); widget && widget->isVisible()) widget->repaint();
    ++gCommits;
    // Blocks queued from here on belong to the next commit.
    auto blocks = std::exchange(gPending, {});
    for (auto& block : blocks)
        if (block) block();
}

}  // namespace

void DisplayCommit::afterNextCommit(std::function<void()> block) {
    gPending.push_back(std::move(block));
    if (gScheduled) return;
    gScheduled = true;
    RunLoop::main().post(commit);
}

std::uint64_t DisplayCommit::commitCount() { return gCommits; }

}  // namespace vorn::ui
