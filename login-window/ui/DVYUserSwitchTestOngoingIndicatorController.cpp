#include "DVYUserSwitchTestOngoingIndicatorController.h"

#include "UI/Animation.h"

using namespace vorn::ui;

std::shared_ptr<DVYUserSwitchTestOngoingIndicatorController> DVYUserSwitchTestOngoingIndicatorController::make(
    std::function<void()> cancelButtonAction) {
    auto controller = std::make_shared<DVYUserSwitchTestOngoingIndicatorController>();
    controller->cancelButtonActionBlock_ = std::move(cancelButtonAction);
    return controller;
}

void DVYUserSwitchTestOngoingIndicatorController::presentWithCancelAction(
    std::shared_ptr<DVYUserSwitchTestOngoingIndicatorController>& controller, std::function<void()> cancelButtonAction,
    const std::shared_ptr<View>& baseView) {
    if (controller) controller->setCancelButtonActionBlock(std::move(cancelButtonAction));
    else controller = make(std::move(cancelButtonAction));
    controller->setBaseView(baseView);
    controller->show();
}

const std::shared_ptr<DVYUserSwitchTestOngoingIndicatorView>& DVYUserSwitchTestOngoingIndicatorController::indicatorView() {
    if (!indicatorView_) {
        indicatorView_ = std::make_shared<DVYUserSwitchTestOngoingIndicatorView>();
        std::weak_ptr<DVYUserSwitchTestOngoingIndicatorController> weak = weak_from_this();
        indicatorView_->cancelButton()->addAction(
            [weak](Control&) {
                if (auto self = weak.lock()) self->cancelButtonTapped();
            },
            ControlEvent::TouchUpInside);
    }
    return indicatorView_;
}

void DVYUserSwitchTestOngoingIndicatorController::show() {
    auto base = baseView_.lock();
    if (!base) return;
    auto& indicator = indicatorView();
    Rect frame = indicator->frame();
    frame.origin = {(base->bounds().width() - frame.width()) / 2, 60};
    indicator->setFrame(frame);
    indicator->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin | AutoresizingFlexibleBottomMargin);
    base->addSubview(indicator);
    Animator::animate(0.2, [indicator] { indicator->setAlpha(1); });
}

void DVYUserSwitchTestOngoingIndicatorController::cancelButtonTapped() {
    auto indicator = indicatorView();
    std::weak_ptr<DVYUserSwitchTestOngoingIndicatorController> weak = weak_from_this();
    Animator::animate(0.1, [indicator] { indicator->setBackgroundColor(Color::systemRed()); }, [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (self->cancelButtonActionBlock_) self->cancelButtonActionBlock_();
        else self->hide();
    });
}

void DVYUserSwitchTestOngoingIndicatorController::hide() {
    if (cancelButtonActionBlock_) cancelButtonActionBlock_();
    auto indicator = indicatorView_;
    if (!indicator) return;
    Animator::animate(0.2, [indicator] { indicator->setAlpha(0); }, [indicator](bool finished) {
        if (finished) indicator->removeFromSuperview();
    });
}
