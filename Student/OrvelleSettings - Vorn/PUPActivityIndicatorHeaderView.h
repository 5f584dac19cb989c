// The header of the invitations group: the group name and a spinner that is
// on for 5 s and off for 5 s, for as long as the header exists (the blink is
// a delayed call owned by the header, so it ends with it).
#pragma once

#include "Settings/SHTableCell.h"
#include "UI/ActivityIndicatorView.h"
#include "UI/Label.h"

class PUPActivityIndicatorHeaderView : public vorn::ui::View, public SHHeaderFooterView {
public:
    static constexpr double kBlinkInterval = 5.0;

    // A header showing the group's name, its spinner on and blinking.
    static std::shared_ptr<PUPActivityIndicatorHeaderView> make(const std::shared_ptr<SHSpecifier>& specifier);
    explicit PUPActivityIndicatorHeaderView(const std::shared_ptr<SHSpecifier>& specifier);  // use make()
    ~PUPActivityIndicatorHeaderView() override;

    const std::shared_ptr<vorn::ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<vorn::ui::Label>& label() const { return label_; }
    std::string name() const { return label_->text(); }
    void setName(const std::string& name);
    void toggleSpinnerAnimation();

    double preferredHeightForWidth(double width) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<vorn::ui::ActivityIndicatorView> spinner_;
    std::shared_ptr<vorn::ui::Label> label_;
};
