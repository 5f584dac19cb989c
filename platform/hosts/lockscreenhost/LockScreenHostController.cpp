#include "LockScreenHostController.h"

#include "UI/Screen.h"
#include "UI/View.h"

#include <algorithm>
#include <chrono>
#include <ctime>

using namespace vorn::ui;

void LockScreenHostController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color(RGBA{0.11, 0.14, 0.24, 1}, RGBA{0.11, 0.14, 0.24, 1}));
    // The clock shows the wall time; nothing is timed by it.
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char hm[16], day[64];
    std::strftime(hm, sizeof hm, "%H:%M", &local);
    std::strftime(day, sizeof day, "%A, %e %B", &local);
    time_ = std::make_shared<Label>(hm);
    time_->setFont(Font(96, FontWeight::Regular));
    time_->setTextColor(Color::whiteColor());
    time_->setTextAlignment(TextAlignment::Center);
    date_ = std::make_shared<Label>(day);
    date_->setFont(Font(22));
    date_->setTextColor(Color::whiteColor());
    date_->setTextAlignment(TextAlignment::Center);
    v->addSubview(time_);
    v->addSubview(date_);
    setView(v);
}

void LockScreenHostController::viewDidLayoutSubviews() {
    if (!time_) return;
    Rect b = view()->bounds();
    if (shown_.empty()) {
        time_->setFont(Font(96, FontWeight::Regular));
        date_->setFont(Font(22));
        time_->setFrame(Rect(0, b.height() * 0.12, b.width(), 110));
        date_->setFrame(Rect(0, b.height() * 0.12 + 110, b.width(), 30));
    } else {
        // A plug-in has the middle of the screen: the time and date move to a line at the top.
        time_->setFont(Font(20, FontWeight::Semibold));
        date_->setFont(Font(15));
        time_->setFrame(Rect(0, 12, b.width(), 26));
        date_->setFrame(Rect(0, 38, b.width(), 20));
    }
    for (auto& [p, vc] : shown_) vc->view()->setFrame(b);
}

void LockScreenHostController::showPlugin(const std::shared_ptr<ViewController>& plugin, std::int64_t priority) {
    addChildViewController(plugin);
    auto pv = plugin->view();
    pv->setFrame(view()->bounds());
    pv->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    shown_.emplace_back(priority, plugin);
    std::stable_sort(shown_.begin(), shown_.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // Higher priority above: insert above every shown plug-in of lower or equal priority.
    std::size_t index = 2;  // above the clock and the date
    for (auto& [p, vc] : shown_) {
        if (vc == plugin) break;
        ++index;
    }
    view()->insertSubview(pv, index);  // its appearance follows: the child is added while this one shows
    plugin->didMoveToParentViewController(this);
    viewDidLayoutSubviews();
}

void LockScreenHostController::hidePlugin(const std::shared_ptr<ViewController>& plugin) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [&](auto& e) { return e.second == plugin; });
    if (it == shown_.end()) return;
    plugin->willMoveToParentViewController(nullptr);
    plugin->view()->removeFromSuperview();
    plugin->removeFromParentViewController();
    shown_.erase(it);
    viewDidLayoutSubviews();
}
