// The footer of the sign-in root screen: the centred sign-in button and, below
// it, the spinner the login flow runs while a login it started is going.
//
//   auto footer = std::make_shared<DVYPaneFooterView>();
//   footer->setDelegate(screen);               // told when the button is tapped
//   footer->setSignInButtonEnabled(false);
//   footer->startProgressAnimation();
//
// Main thread only.
#pragma once

#include "UI/ActivityIndicatorView.h"
#include "UI/Button.h"
#include "UI/View.h"

#include <memory>

class DVYPaneFooterViewDelegate {
public:
    virtual ~DVYPaneFooterViewDelegate() = default;
    virtual void signInButtonPressed(vorn::ui::Button& sender) = 0;
};

class DVYPaneFooterView final : public vorn::ui::View {
public:
    explicit DVYPaneFooterView(vorn::ui::Rect frame = {});

    const std::shared_ptr<vorn::ui::Button>& signInButton() const { return signInButton_; }
    const std::shared_ptr<vorn::ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    void setDelegate(std::weak_ptr<DVYPaneFooterViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool signInButtonEnabled() const { return signInButtonEnabled_; }
    void setSignInButtonEnabled(bool enabled);

    void startProgressAnimation();
    void stopProgressAnimation();

    void layoutSubviews() override;
    vorn::ui::Size sizeThatFits(vorn::ui::Size size) const override;

private:
    std::shared_ptr<vorn::ui::Button> signInButton_;
    std::shared_ptr<vorn::ui::ActivityIndicatorView> spinner_;
    std::weak_ptr<DVYPaneFooterViewDelegate> delegate_;
    bool signInButtonEnabled_ = true;
};
