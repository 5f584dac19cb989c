// An operation that presents one alert and finishes only after the student
// acknowledged it; cancelled, it dismisses its alert (or never shows it).
//
//   queue.addOperation(std::make_shared<OVKPresentAlertOperation>(pane, title, message, "OK"));
//
// Main thread only.
#pragma once

#include "Quendle/QNDOperation.h"
#include "UI/AlertController.h"

#include <memory>
#include <string>

class OVKPresentAlertOperation : public QNDOperation {
public:
    OVKPresentAlertOperation(const std::shared_ptr<vorn::ui::ViewController>& presentingViewController, std::string title,
                             std::string message, std::string acknowledgeOptionTitle);

    bool isAsynchronous() const override { return true; }
    void main() override;
    void cancel() override;
    const std::shared_ptr<vorn::ui::AlertController>& alert() const { return alert_; }

private:
    std::weak_ptr<vorn::ui::ViewController> presenting_;
    std::string title_, message_, acknowledge_;
    std::shared_ptr<vorn::ui::AlertController> alert_;
};

// A two-button alert whose confirmation is destructive.
std::shared_ptr<vorn::ui::AlertController> ovk_destructiveAlertWithTitle(const std::string& title, const std::string& message,
                                                                        const std::string& cancelButtonTitle,
                                                                        const std::string& confirmButtonTitle,
                                                                        std::function<void()> confirmBlock);
