// The black toolbar along the bottom of the camera screen, 77 points high by
// default; its backdrop blurs together with the shelf's (group name below).
#pragma once

#include "UI/NavigationBar.h"

class FNBottomBar : public vorn::ui::Toolbar {
public:
    static constexpr double kDefaultHeight = 77;
    static double defaultHeightForBottomBar() { return kDefaultHeight; }
    static const char* backdropViewGroupName() { return "FNBottomBarBackdropViewGroup"; }

    explicit FNBottomBar(vorn::ui::Rect frame = {});
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const std::vector<std::shared_ptr<vorn::ui::BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<vorn::ui::BarButtonItem>> items, bool animated);
    void draw(QPainter& painter) override;

private:
    bool enabled_ = true;
    std::vector<std::shared_ptr<vorn::ui::BarButtonItem>> items_;
};
