// The password screen's view: the home screen's keypad over the whole view,
// a hint below it and a spinner under the hint.
//
//   auto view = std::make_shared<DVYPasscodeView>(bounds, 3);
//   view->setPasscodeDelegate(controller);     // handed to the keypad, not kept
//   view->setHintLabelText("Try again in 4 minutes.");
//
// Main thread only.
#pragma once

#include "LockScreen/DHUIPasscodeLockView.h"
#include "UI/ActivityIndicatorView.h"
#include "UI/Label.h"

#include <memory>
#include <optional>
#include <string>

class DVYPasscodeView final : public vorn::ui::View {
public:
    DVYPasscodeView(vorn::ui::Rect frame, int style);

    const std::shared_ptr<DHUIPasscodeLockView>& passcodeView() const { return passCodeView_; }
    const std::shared_ptr<vorn::ui::Label>& hintLabel() const { return hintLabel_; }
    void setPasscodeDelegate(std::weak_ptr<DHUIPasscodeLockViewDelegate> delegate);
    void setHintLabelText(const std::optional<std::string>& text);
    bool becomeFirstResponder();
    bool resignFirstResponder();
    void setKeypadAlpha(double alpha);  // the keypad's, not the view's own
    void startAnimatingSpinner();
    void stopAnimatingSpinner();

    void didMoveToWindow() override;
    void layoutSubviews() override;

private:
    double backdropAlpha_ = 0.8;
    vorn::ui::Color backdropColorWithAlpha_;
    std::shared_ptr<DHUIPasscodeLockView> passCodeView_;
    std::shared_ptr<vorn::ui::Label> hintLabel_;
    std::shared_ptr<vorn::ui::ActivityIndicatorView> spinner_;
};
