#include "DVYBluetoothSupport.h"

#include "DVYLog.h"
#include "Foundation/NotificationCenter.h"

namespace {
const vorn::Logger& log() { return DVYLog(DVYLogCategory::Bluetooth); }
}  // namespace

DVYBluetoothSupport& DVYBluetoothSupport::sharedInstance() {
    static const auto support = make(vorn::BluetoothStack::makeDefault());
    return *support;
}

std::shared_ptr<DVYBluetoothSupport> DVYBluetoothSupport::make(std::shared_ptr<vorn::BluetoothStack> stack) {
    std::shared_ptr<DVYBluetoothSupport> support(new DVYBluetoothSupport(std::move(stack)));
    if (support->btManager_)
        support->central_ = support->btManager_->makeCentralManager(
            std::weak_ptr<vorn::BluetoothCentralManagerDelegate>(support), {});
    return support;
}

void DVYBluetoothSupport::centralManagerDidUpdateState(vorn::BluetoothCentralManager& central) {
    availabilityChanged(central.state());
}

void DVYBluetoothSupport::availabilityChanged(vorn::BluetoothState state) {
    // The stack's numbers: up to "unauthorized" it is not available.
    if (vorn::number(state) <= vorn::number(vorn::BluetoothState::Unauthorized)) {
        btStatus_ = DVYBluetoothStatusUnavailable;
        return;
    }
    log().notice("Bluetooth is available.");
    const bool powered = state == vorn::BluetoothState::PoweredOn || state == vorn::BluetoothState::RestrictedPoweredOn;
    btStatus_ = powered ? DVYBluetoothStatusOn : DVYBluetoothStatusOff;
    vorn::NotificationCenter::defaultCenter().post(DVYBluetoothPowerStatusChangedNotification, this,
                                                   vorn::Dictionary{{"state", std::int64_t(vorn::number(state))}});
}

void DVYBluetoothSupport::turnBluetoothOn() {
    if (!btManager_) return;
    if (auto power = btManager_->powerManager()) power->setPowered(true);
}

DVYBluetoothStatus DVYBluetoothSupport::bluetoothStatus() const {
    static const char* const texts[] = {"Bluetooth status is unknown.", "Bluetooth is unavailable.", "Bluetooth is OFF.", "Bluetooth is ON"};
    log().debug("%s", texts[btStatus_]);
    return btStatus_;
}
