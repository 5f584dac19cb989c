#include "BTDaemonAlertResponse.h"

std::shared_ptr<BTDaemonAlertResponse> BTDaemonAlertResponse::responseWithAlert(std::shared_ptr<BTDaemonAlert> alert,
                                                                                Handler handler) {
    auto response = std::make_shared<BTDaemonAlertResponse>();
    response->alert_ = std::move(alert);
    response->handler_ = std::move(handler);
    return response;
}
