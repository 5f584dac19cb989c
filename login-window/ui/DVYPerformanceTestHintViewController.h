// The screen an internal user-switch test ends with (pop-up type 3): how to
// end the test from a shell, in a stack of the header, the second text and
// an "OK" button that dismisses the screen.
#pragma once

#include "DVYManagedDevicesViewController.h"
#include "UI/Button.h"
#include "UI/StackView.h"
#include "UI/ViewController.h"

#include <memory>

class DVYPerformanceTestHintViewController final : public vorn::ui::ViewController {
public:
    // The two texts, as runs (the title 48 pt, the rest 20 pt grey, the commands in italic).
    static DVYAttributedText headerText();
    static DVYAttributedText secondText();

    const std::shared_ptr<vorn::ui::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<DVYAttributedTextView>& headerTextLabel() const { return headerTextLabel_; }
    const std::shared_ptr<DVYAttributedTextView>& secondTextLabel() const { return secondTextLabel_; }
    const std::shared_ptr<vorn::ui::StackView>& stackView() const { return stackView_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<vorn::ui::Button> okButton_;
    std::shared_ptr<DVYAttributedTextView> headerTextLabel_, secondTextLabel_;
    std::shared_ptr<vorn::ui::StackView> stackView_;
};
