#include "BTDaemonAlert.h"

#include "Log/Log.h"

#include <map>
#include <utility>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.bluetooth", "BTZephrel");
    return logger;
}

// The live alerts by their service and system notification handle.
using RegistryKey = std::pair<const vorn::SystemAlertService*, vorn::SystemAlertHandle>;

std::map<RegistryKey, std::shared_ptr<BTDaemonAlertResponse>>& registry() {
    static std::map<RegistryKey, std::shared_ptr<BTDaemonAlertResponse>> entries;
    return entries;
}

}  // namespace

std::shared_ptr<BTDaemonAlert> BTDaemonAlert::alertWithTitle(std::shared_ptr<vorn::SystemAlertService> service,
                                                             std::optional<std::string> title,
                                                             std::optional<std::string> message,
                                                             std::optional<std::string> defaultButton,
                                                             std::optional<std::string> alternateButton) {
    auto alert = std::make_shared<BTDaemonAlert>();
    alert->service_ = std::move(service);
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->defaultButtonText_ = std::move(defaultButton);
    alert->alternateButtonText_ = std::move(alternateButton);
    return alert;
}

vorn::Dictionary BTDaemonAlert::options() const {
    vorn::Dictionary options{{vorn::kSystemAlertTopMostKey, true},
                             {vorn::kSystemAlertDismissOnLockKey, false},
                             {vorn::kSystemAlertDontDismissOnUnlockKey, true},
                             {vorn::kSystemAlertSuperModalKey, true}};
    if (title_) options.set(vorn::kSystemAlertHeaderKey, *title_);
    if (message_) options.set(vorn::kSystemAlertMessageKey, *message_);
    if (defaultButtonText_) options.set(vorn::kSystemAlertDefaultButtonKey, *defaultButtonText_);
    if (alternateButtonText_) options.set(vorn::kSystemAlertAlternateButtonKey, *alternateButtonText_);
    return options;
}

bool BTDaemonAlert::presentAlert(BTDaemonAlertResponse::Handler handler) {
    vorn::Dictionary parameters = options();
    if (!service_) {
        log().error("Failed to create notification with parameters %{public}@", vorn::Value(parameters));
        return false;
    }
    auto handle = service_->createNotification(parameters);
    if (!handle) {
        log().error("Failed to create notification with parameters %{public}@", vorn::Value(parameters));
        return false;
    }
    const vorn::SystemAlertService* service = service_.get();
    std::weak_ptr<vorn::SystemAlertService> weakService = service_;
    auto failure = service_->addResponseSource(*handle, [service, weakService](vorn::SystemAlertHandle h, unsigned long flags) {
        auto it = registry().find({service, h});
        std::shared_ptr<BTDaemonAlertResponse> response;
        if (it != registry().end()) {
            response = it->second;
            registry().erase(it);
        }
        if (auto strong = weakService.lock()) strong->releaseNotification(h);
        if (response && response->responseHandler()) response->responseHandler()(response->alert(), flags);
    });
    if (failure) {
        log().error("Failed to create run loop source for notification with parameters %{public}@", vorn::Value(parameters));
        service_->releaseNotification(*handle);
        return false;
    }
    registry()[{service, *handle}] = BTDaemonAlertResponse::responseWithAlert(shared_from_this(), std::move(handler));
    return true;
}

void BTDaemonAlert::cancel() {
    for (auto it = registry().begin(); it != registry().end(); ++it) {
        if (it->second->alert().get() != this) continue;
        vorn::SystemAlertHandle handle = it->first.second;
        registry().erase(it);
        if (service_) {
            service_->cancelNotification(handle);
            service_->releaseNotification(handle);
        }
        return;
    }
}

bool BTDaemonAlert::isLive() const {
    for (const auto& [key, response] : registry()) {
        if (response->alert().get() == this) return true;
    }
    return false;
}

std::size_t BTDaemonAlert::liveAlertCount() { return registry().size(); }

std::string BTDaemonAlert::description() const {
    return "<BTDaemonAlert: title = " + title_.value_or("(null)") + ", message = " + message_.value_or("(null)") + ">";
}
