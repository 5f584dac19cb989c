// The banner of an internal user-switch test: a green pill that says the
// test runs, with a "Cancel" button on its trailing end (330 x 40 unless given).
#pragma once

#include "UI/Button.h"
#include "UI/Label.h"
#include "UI/View.h"

#include <memory>

class DVYUserSwitchTestOngoingIndicatorView final : public vorn::ui::View {
public:
    explicit DVYUserSwitchTestOngoingIndicatorView(vorn::ui::Rect frame = vorn::ui::Rect(0, 0, 330, 40));
    const std::shared_ptr<vorn::ui::Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<vorn::ui::Button>& cancelButton() const { return cancelButton_; }

private:
    std::shared_ptr<vorn::ui::Label> textLabel_;
    std::shared_ptr<vorn::ui::Button> cancelButton_;
};
