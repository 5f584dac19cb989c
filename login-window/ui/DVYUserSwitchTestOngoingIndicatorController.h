// Shows and hides the user-switch test's banner 60 points below the top of
// the window, centred, fading in and out in 0.2 s. Its "Cancel" turns the
// banner red and runs the cancel action (or hides the banner when there is
// none); a hide runs the cancel action too, then fades the banner out.
//
//   auto indicator = DVYUserSwitchTestOngoingIndicatorController::make([] { tellTheLoginService(); });
//   indicator->setBaseView(window);
//   indicator->show();
//
// Main thread only.
#pragma once

#include "DVYUserSwitchTestOngoingIndicatorView.h"

#include <functional>
#include <memory>

class DVYUserSwitchTestOngoingIndicatorController final
    : public std::enable_shared_from_this<DVYUserSwitchTestOngoingIndicatorController> {
public:
    static std::shared_ptr<DVYUserSwitchTestOngoingIndicatorController> make(std::function<void()> cancelButtonAction);
    // The login service's present request: makes the controller the first time; a later request
    // only replaces its cancel action. Either way the banner shows on `baseView`.
    static void presentWithCancelAction(std::shared_ptr<DVYUserSwitchTestOngoingIndicatorController>& controller,
                                        std::function<void()> cancelButtonAction, const std::shared_ptr<vorn::ui::View>& baseView);

    const std::function<void()>& cancelButtonActionBlock() const { return cancelButtonActionBlock_; }
    void setCancelButtonActionBlock(std::function<void()> action) { cancelButtonActionBlock_ = std::move(action); }
    // The window the banner goes on (held weakly).
    void setBaseView(const std::shared_ptr<vorn::ui::View>& view) { baseView_ = view; }
    // Made on first use, its "Cancel" bound to cancelButtonTapped.
    const std::shared_ptr<DVYUserSwitchTestOngoingIndicatorView>& indicatorView();

    void show();
    void hide();
    void cancelButtonTapped();

private:
    std::function<void()> cancelButtonActionBlock_;
    std::weak_ptr<vorn::ui::View> baseView_;
    std::shared_ptr<DVYUserSwitchTestOngoingIndicatorView> indicatorView_;
};
