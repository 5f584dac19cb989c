#include "OrvelleKit/OVKInterfaceOrientationMonitor.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSDeviceState.h"
#include "KIP/SystemNotificationCenter.h"

std::shared_ptr<OVKInterfaceOrientationMonitor> OVKInterfaceOrientationMonitor::make() {
    std::shared_ptr<OVKInterfaceOrientationMonitor> monitor(new OVKInterfaceOrientationMonitor());
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(
        vorn::kDSInterfaceOrientationNotificationName, nullptr,
        [weak = std::weak_ptr<OVKInterfaceOrientationMonitor>(monitor)](const vorn::SystemNotification&) {
            if (auto self = weak.lock()) self->update();
        });
    if (token) monitor->token_ = *token;
    monitor->update();
    return monitor;
}

OVKInterfaceOrientationMonitor::~OVKInterfaceOrientationMonitor() {
    if (token_ != -1) (void)vorn::SystemNotificationCenter::shared().cancel(token_);
}

void OVKInterfaceOrientationMonitor::update() {
    auto value = vorn::DSDeviceState::read().integer(vorn::kDSInterfaceOrientationKey);
    interfaceOrientation = std::uint64_t(value < 0 ? 0 : value);
}
