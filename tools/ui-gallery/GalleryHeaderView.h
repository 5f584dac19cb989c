// A group header made by class name: the group's name beside a spinner.
#pragma once

#include "Settings/SHTableCell.h"
#include "UI/ActivityIndicatorView.h"
#include "UI/Label.h"

class GalleryHeaderView : public vorn::ui::View, public SHHeaderFooterView {
public:
    explicit GalleryHeaderView(const std::shared_ptr<SHSpecifier>& group);
    double preferredHeightForWidth(double) override { return spinner_->frame().height() + 24; }
    void layoutSubviews() override;

private:
    std::shared_ptr<vorn::ui::Label> label_;
    std::shared_ptr<vorn::ui::ActivityIndicatorView> spinner_;
};
