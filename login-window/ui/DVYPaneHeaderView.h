// The centred title and subtitle above the content of the sign-in root
// screen, the user grids and the class table, with an optional bottom
// separator.
//
//   auto header = std::make_shared<DVYPaneHeaderView>();
//   header->setTitle("Hill School");
//   header->setSubtitle("Choose your class");
//   auto size = header->sizeThatFits({600, 1000});   // the stack's fitting size plus the header insets
//
// The eight layout constraints of the header are computed as frames in
// layoutSubviews. Main thread only.
#pragma once

#include "DVYStyle.h"
#include "UI/Label.h"
#include "UI/StackView.h"
#include "UI/View.h"

#include <memory>
#include <string>

class DVYPaneHeaderView : public vorn::ui::View {
public:
    // The style's header insets unless given.
    explicit DVYPaneHeaderView(vorn::ui::Rect frame = {}, std::optional<DVYEdgeInsets> headerInsets = std::nullopt);

    void setTitle(const std::shared_ptr<const std::string>& title);
    void setTitle(const std::string& title) { setTitle(std::make_shared<const std::string>(title)); }
    void setSubtitle(const std::shared_ptr<const std::string>& subtitle);
    void setSubtitle(const std::string& subtitle) { setSubtitle(std::make_shared<const std::string>(subtitle)); }
    void setSubtitleNumberOfLines(int lines);
    void setEnableBottomSeperator(bool enable);
    bool enableBottomSeperator() const { return enableBottomSeperator_; }

    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;
    void layoutSubviews() override;

    vorn::ui::StackView& stackView() const { return *mStackView; }
    vorn::ui::Label& titleLabel() const { return *mTitleLabel; }
    vorn::ui::Label& subtitleLabel() const { return *mSubTitleLabel; }
    const vorn::ui::View& separatorView() const { return *mSeperatorView; }
    int layoutRequests() const { return layoutRequests_; }

private:
    void requestLayout();
    std::shared_ptr<vorn::ui::View> mSeperatorView;
    std::shared_ptr<vorn::ui::Label> mTitleLabel;
    std::shared_ptr<vorn::ui::Label> mSubTitleLabel;
    std::shared_ptr<vorn::ui::StackView> mStackView;
    bool enableBottomSeperator_ = false;
    std::shared_ptr<const std::string> title_, subtitle_;
    DVYEdgeInsets insets_;
    DVYEdgeInsets separatorInset_;
    int layoutRequests_ = 0;
};
