// The lock screen itself: the time and date over a dark background, and
// above them the plug-ins that are shown, highest priority on top.
#pragma once

#include "UI/Label.h"
#include "UI/ViewController.h"

class LockScreenHostController : public vorn::ui::ViewController {
public:
    void loadView() override;
    void viewDidLayoutSubviews() override;
    void showPlugin(const std::shared_ptr<vorn::ui::ViewController>& plugin, std::int64_t priority);
    void hidePlugin(const std::shared_ptr<vorn::ui::ViewController>& plugin);
    std::size_t shownCount() const { return shown_.size(); }

private:
    std::shared_ptr<vorn::ui::Label> time_, date_;
    std::vector<std::pair<std::int64_t, std::shared_ptr<vorn::ui::ViewController>>> shown_;
};
