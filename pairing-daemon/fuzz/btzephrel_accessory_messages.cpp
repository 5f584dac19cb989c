// Feeds arbitrary property lists to a pairing wizard as the accessory's
// notifications, in the state that waits for each: the wizard must fail or go
// on cleanly, never crash. The first byte picks the notification.
#include "AccessoryPairingWizard.h"
#include "PairedAccessoryStore.h"

#include "SystemAlerts/RecordingAlertService.h"
#include "Bluetooth/SimulatedAccessoryService.h"
#include "Bluetooth/SimulatedBluetoothStack.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Log/Log.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace {

class Memory : public PreferencesDomain {
public:
    std::optional<vorn::Value> valueForKey(const std::string& key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? std::nullopt : std::optional<vorn::Value>(it->second);
    }
    void setValue(const std::string& key, vorn::Value value) override { values_[key] = std::move(value); }
    void removeValue(const std::string& key) override { values_.erase(key); }
    std::optional<vorn::Error> synchronize() override { return std::nullopt; }
    std::string location() const override { return "memory"; }

private:
    std::map<std::string, vorn::Value> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static bool quiet = [] {
        vorn::LogSystem::setStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    auto decoded = vorn::PropertyList::decode(std::span<const std::uint8_t>(data + 1, size - 1));
    if (!decoded || !decoded->asDictionary()) return 0;
    vorn::Dictionary info = *decoded->asDictionary();
    info.set(vorn::QAPAppBTPairingConnectionIDKey, 0x11);

    vorn::TestRunLoop loop;
    auto stack = vorn::SimulatedBluetoothStack::make();
    auto accessories = std::make_shared<vorn::SimulatedAccessoryService>();
    auto alerts = std::make_shared<vorn::RecordingAlertService>();
    vorn::SimulatedPeripheralScript peripheral;
    peripheral.peripheral = vorn::BluetoothPeripheral(vorn::UUID::random(), "Dock");
    peripheral.localName = "0A0B0C";
    peripheral.passkey = 1234;
    vorn::SimulatedAccessoryScript accessory;
    accessory.connectionID = 0x11;
    accessory.accessoryID = {1, 2, 3, 0x0A, 0x0B, 0x0C};

    const char* names[] = {vorn::QAPAppBTPairingDidSendPairInfoKey, vorn::QAPAppBTPairingDidUpdateStateKey,
                           vorn::QAPAppBTPairingDidSendPairDataKey, vorn::QAPAppBTPairingDidUpdateStateKey};
    const int which = data[0] % 4;
    // Rest where the notification is awaited: initial exchange, pairing mode, passkey, pairing state.
    if (which == 0) accessory.pairInfoMode.reset();
    if (which == 1) accessory.pairingModeAnswer.reset();
    if (which == 2) accessory.passkey.reset();
    if (which == 3) accessory.pairingStateAnswer.reset();
    alerts->setAutomaticResponse(vorn::kSystemAlertAlternateResponse);
    stack->addPeripheral(peripheral);
    accessories->attach(accessory);

    auto env = std::make_shared<BTZephrelEnvironment>();
    env->bluetooth = stack;
    env->accessories = accessories;
    env->alerts = alerts;
    env->store = PairedAccessoryStore::make(std::make_shared<Memory>(), nullptr);
    auto wizard = AccessoryPairingWizard::make(*accessories->QAPBluetoothDeviceAllocAccessoryPairingInfo(0x11), 0, {}, env);
    wizard->startPairing();
    loop.runUntilIdle();
    accessories->post(names[which], info);
    loop.runUntilIdle();
    loop.advanceBy(130);  // every timer of the waits that follow
    return 0;
}
