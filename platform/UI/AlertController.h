// Alerts and action sheets: a title, a message, optional text fields and
// actions (default, cancel, destructive). Presented over the current screen
// (the presenter does not disappear); a tapped action dismisses the alert and
// then runs its handler.
//
//   auto alert = AlertController::make("Leave Class?", "You will ...", AlertStyle::Alert);
//   alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
//   alert->addAction(AlertAction::make("Leave", AlertActionStyle::Destructive, [] { ... }));
//   presenter->presentViewController(alert, true);
#pragma once

#include "UI/ViewController.h"

#include <functional>
#include <string>

namespace vorn::ui {

class TextField;
class Button;

enum class AlertStyle { ActionSheet = 0, Alert = 1 };
enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;
    static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, std::function<void()> handler = {});
    AlertAction(std::string title, AlertActionStyle style, Handler handler);
    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    void run() { if (handler_) handler_(*this); }
    std::function<void()> onChange;

private:
    std::string title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
};

class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> make(std::string title, std::string message, AlertStyle style);
    AlertController(std::string title, std::string message, AlertStyle style);

    const std::string& alertTitle() const { return title_; }
    void setAlertTitle(const std::string& title);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& message);
    AlertStyle preferredStyle() const { return style_; }
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    void setPreferredAction(std::shared_ptr<AlertAction> action) { preferred_ = std::move(action); }
    std::shared_ptr<AlertAction> preferredAction() const { return preferred_; }
    // Alerts only; the field is configured before it is shown.
    void addTextField(std::function<void(TextField&)> configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }
    // As a tap on the action's button does.
    void tapAction(const AlertAction& action);

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    void rebuild();
    std::string title_, message_;
    AlertStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferred_;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::shared_ptr<View> card_;
    bool tapped_ = false;
};

}  // namespace vorn::ui
