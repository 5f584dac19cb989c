#include "OVKPresentAlertOperation.h"

#include "Quendle/QNDError.h"

using namespace vorn::ui;

OVKPresentAlertOperation::OVKPresentAlertOperation(const std::shared_ptr<ViewController>& presentingViewController, std::string title,
                                                   std::string message, std::string acknowledgeOptionTitle)
    : presenting_(presentingViewController), title_(std::move(title)), message_(std::move(message)), acknowledge_(std::move(acknowledgeOptionTitle)) {}

void OVKPresentAlertOperation::main() {
    auto presenting = presenting_.lock();
    if (!presenting) return endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
    alert_ = AlertController::make(title_, message_, AlertStyle::Alert);
    std::weak_ptr<vorn::Operation> weak = weak_from_this();
    alert_->addAction(AlertAction::make(acknowledge_, AlertActionStyle::Default, [weak] {
        if (auto self = std::static_pointer_cast<OVKPresentAlertOperation>(weak.lock())) {
            self->alert_.reset();
            self->endOperationWithResultObject();
        }
    }));
    presenting->presentViewController(alert_, true);
}

void OVKPresentAlertOperation::cancel() {
    QNDOperation::cancel();
    if (alert_) {
        auto alert = std::move(alert_);
        if (alert->presentingViewController()) alert->dismissViewController(true);
        endOperationWithError(QNDErrorWithCodeAndUserInfo(404));
    }
}

std::shared_ptr<AlertController> ovk_destructiveAlertWithTitle(const std::string& title, const std::string& message,
                                                               const std::string& cancelButtonTitle, const std::string& confirmButtonTitle,
                                                               std::function<void()> confirmBlock) {
    auto alert = AlertController::make(title, message, AlertStyle::Alert);
    alert->addAction(AlertAction::make(cancelButtonTitle, AlertActionStyle::Cancel));
    alert->addAction(AlertAction::make(confirmButtonTitle, AlertActionStyle::Destructive, std::move(confirmBlock)));
    return alert;
}
