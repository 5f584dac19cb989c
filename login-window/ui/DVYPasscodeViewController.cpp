#include "DVYPasscodeViewController.h"

#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "Foundation/DispatchQueue.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<DVYPasscodeViewController> DVYPasscodeViewController::make(std::shared_ptr<DVYPasscodeView> passcodeView) {
    auto controller = std::make_shared<DVYPasscodeViewController>(passcodeView);
    passcodeView->setPasscodeDelegate(std::weak_ptr<DHUIPasscodeLockViewDelegate>(controller));
    return controller;
}

DVYPasscodeViewController::DVYPasscodeViewController(std::shared_ptr<DVYPasscodeView> passcodeView)
    : DVYViewController("DVYPasscodeViewController"), passcodeView_(std::move(passcodeView)) {}

DVYPasscodeViewController::~DVYPasscodeViewController() { invalidateAndNilTimer(); }

std::string DVYPasscodeViewController::minuteStringForMinutes(double minutes) {
    const auto whole = static_cast<long long>(std::max(1.0, std::ceil(minutes)));
    if (whole == 1) return DVYLocalizedString("ONE_MINUTE");
    std::string text = DVYLocalizedString("MINUTES_FORMAT");
    if (auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(whole));
    return text;
}

std::string DVYPasscodeViewController::backOffMessage() const {
    std::string format = DVYLocalizedString("PASSCODE_BACKOFF_WARNING");
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, minuteStringForMinutes(backOffMinutes_));
    return format;
}

void DVYPasscodeViewController::invalidateAndNilTimer() {
    timer_.cancel();
    timer_ = {};
}

void DVYPasscodeViewController::checkForUserBackOff() {
    if (!userInfo_) return;
    auto manager = userManager_ ? userManager_ : vorn::UMUserManager::sharedManager();
    auto users = manager->allUsers();
    if (!users) {
        DVYLog(DVYLogCategory::UIBehavior).error("Cannot read the users for a stored back-off: %@", users.error());
        return;
    }
    const auto first = std::ranges::find(*users, userInfo_->username(), &vorn::UMUser::name);
    // The countdown step shows its text at once and hides it when the back-off
    // ends, so no second update of the hint follows (it would outlive the end).
    if (first != users->end() && first->passcodeBackOffInterval > 0) beginBackOffForSeconds(first->passcodeBackOffInterval);
}

void DVYPasscodeViewController::beginBackOffForSeconds(double seconds) {
    invalidateAndNilTimer();
    backOffEnd_ = vorn::RunLoop::main().now() + seconds;
    decrementBackOffMinutes();
}

// Shows the minutes really left, ceil(remaining / 60) and at least 1 while the
// back-off runs; the next step comes when that count drops; hidden at the end.
void DVYPasscodeViewController::decrementBackOffMinutes() {
    invalidateAndNilTimer();
    const double remaining = backOffEnd_ - vorn::RunLoop::main().now();
    std::optional<std::string> message;
    if (remaining > 0) {
        backOffMinutes_ = std::max(1.0, std::ceil(remaining / 60.0));
        message = backOffMessage();
        std::weak_ptr<DVYPasscodeViewController> weak = std::static_pointer_cast<DVYPasscodeViewController>(shared_from_this());
        timer_ = vorn::RunLoop::main().after(remaining - (backOffMinutes_ - 1) * 60.0, [weak] {
            if (auto self = weak.lock()) self->decrementBackOffMinutes();
        });
    } else {
        backOffMinutes_ = 0;
    }
    passcodeView_->setHintLabelText(message);
}

void DVYPasscodeViewController::passcodeLockViewPasscodeEntered(DHUIPasscodeLockView& view) {
    std::weak_ptr<DVYPasscodeView> weakView = passcodeView_;
    vorn::DispatchQueue::main().async([weakView] {
        if (auto v = weakView.lock()) {
            v->resignFirstResponder();
            v->setHintLabelText(std::nullopt);
        }
    });
    if (auto d = delegate_.lock()) d->passcodeLockViewPasscodeEntered(view);
}

void DVYPasscodeViewController::passcodeLockViewCancelButtonPressed(DHUIPasscodeLockView& view) {
    if (auto d = delegate_.lock()) d->passcodeLockViewCancelButtonPressed(view);
}

void DVYPasscodeViewController::passcodeLockViewPasscodeDidChange(DHUIPasscodeLockView& view) {
    if (auto d = delegate_.lock()) d->passcodeLockViewPasscodeDidChange(view);
}

void DVYPasscodeViewController::passcodeLockViewEmergencyCallButtonPressed(DHUIPasscodeLockView& view) {
    if (auto d = delegate_.lock()) d->passcodeLockViewEmergencyCallButtonPressed(view);
}

void DVYPasscodeViewController::passcodeVerificationFailedWithErrorMessage(std::optional<std::string> message) {
    std::weak_ptr<DVYPasscodeViewController> weak = std::static_pointer_cast<DVYPasscodeViewController>(shared_from_this());
    vorn::DispatchQueue::main().async([weak, message] {
        auto self = weak.lock();
        if (!self) return;
        self->passcodeView_->passcodeView()->resetForFailedPasscode();
        DVYLog(DVYLogCategory::UIBehavior).debug("Setting passcode hint: %@", message.value_or("(null)"));
        self->passcodeView_->setHintLabelText(message);
        self->passcodeView_->becomeFirstResponder();
    });
}

void DVYPasscodeViewController::startPasscodeVerificationBackoff(double seconds) {
    std::weak_ptr<DVYPasscodeViewController> weak = std::static_pointer_cast<DVYPasscodeViewController>(shared_from_this());
    auto begin = [weak, seconds] {
        if (auto self = weak.lock()) self->beginBackOffForSeconds(seconds);
    };
    if (vorn::RunLoop::isMainThread())
        begin();
    else
        vorn::DispatchQueue::main().async(begin);
}
