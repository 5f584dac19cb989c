// One live alert's entry in the registry of pending answers: the alert and
// the handler its answer goes to.
#pragma once

#include <functional>
#include <memory>

class BTDaemonAlert;

class BTDaemonAlertResponse {
public:
    using Handler = std::function<void(const std::shared_ptr<BTDaemonAlert>& alert, unsigned long responseFlags)>;

    static std::shared_ptr<BTDaemonAlertResponse> responseWithAlert(std::shared_ptr<BTDaemonAlert> alert, Handler handler);

    const std::shared_ptr<BTDaemonAlert>& alert() const { return alert_; }
    const Handler& responseHandler() const { return handler_; }

private:
    std::shared_ptr<BTDaemonAlert> alert_;
    Handler handler_;
};
