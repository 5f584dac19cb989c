#include "DeviceServices/DSRoutingController.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "KIP/SystemNotificationCenter.h"

namespace vorn {

std::shared_ptr<DSRoutingController> DSRoutingController::make(std::string name) {
    return std::shared_ptr<DSRoutingController>(new DSRoutingController(std::move(name)));
}

DSRoutingController::~DSRoutingController() { cancelRegistration(); }

void DSRoutingController::cancelRegistration() {
    if (token_ != -1) (void)SystemNotificationCenter::shared().cancel(token_);
    token_ = -1;
}

void DSRoutingController::setDiscoveryMode(std::int64_t mode) {
    discoveryMode_ = mode;
    if (mode <= 0) return cancelRegistration();
    if (token_ != -1) return;
    auto token = SystemNotificationCenter::shared().registerObserver(
        kDSRoutesNotificationName, nullptr, [weak = weak_from_this()](const SystemNotification&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate_.lock()) delegate->routingControllerAvailableRoutesDidChange(*self);
        });
    if (token) token_ = *token;
}

std::optional<std::vector<DSMediaRoute>> DSRoutingController::availableRoutes() const {
    if (discoveryMode_ <= 0) return std::nullopt;
    std::vector<DSMediaRoute> routes;
    auto state = DSDeviceState::read();
    if (const auto* items = state.array(kDSRoutesKey))
        for (const auto& item : *items)
            if (const auto* d = item.asDictionary()) routes.push_back(DSMediaRoute::fromDictionary(*d));
    return routes;
}

}  // namespace vorn
