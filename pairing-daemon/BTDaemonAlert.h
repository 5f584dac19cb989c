// A system alert with a title, a message and two buttons, shown through the
// system alert service; the user's answer reaches a handler on the main run
// loop. The process keeps one registry of live alerts and their handlers.
//
//   auto alert = BTDaemonAlert::alertWithTitle(service, "Pair?", "Dock wants to pair", "Cancel", "Pair");
//   if (!alert->presentAlert([](auto& alert, unsigned long flags) { if (flags == 1) ... }))
//       ...;                         // could not be shown: no answer will come
//   alert->cancel();                 // withdrawn: the handler is not called
//
// The alternate button answers 1. Main thread only.
#pragma once

#include "BTDaemonAlertResponse.h"

#include "SystemAlerts/SystemAlertService.h"

#include <memory>
#include <optional>
#include <string>

class BTDaemonAlert : public std::enable_shared_from_this<BTDaemonAlert> {
public:
    static std::shared_ptr<BTDaemonAlert> alertWithTitle(std::shared_ptr<vorn::SystemAlertService> service,
                                                         std::optional<std::string> title,
                                                         std::optional<std::string> message,
                                                         std::optional<std::string> defaultButton,
                                                         std::optional<std::string> alternateButton);

    // Shows the alert; false (logged) when the service could not show it, in
    // which case the handler is never called.
    bool presentAlert(BTDaemonAlertResponse::Handler handler);
    // Withdraws a live alert; nothing when it is not live.
    void cancel();
    bool isLive() const;

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<std::string>& defaultButtonText() const { return defaultButtonText_; }
    const std::optional<std::string>& alternateButtonText() const { return alternateButtonText_; }
    std::string description() const;

    // Live alerts of the process (all services).
    static std::size_t liveAlertCount();

private:
    vorn::Dictionary options() const;

    std::shared_ptr<vorn::SystemAlertService> service_;
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    std::optional<std::string> defaultButtonText_;
    std::optional<std::string> alternateButtonText_;
};
