#include "Bluetooth/UnsupportedBluetoothStack.h"

#include "Bluetooth/BluetoothPairingAgent.h"
#include "Foundation/RunLoop.h"

namespace vorn {

namespace {

class NoPairingAgent : public BluetoothPairingAgent {
public:
    void setDelegate(std::weak_ptr<BluetoothPairingAgentDelegate>) override {}
    std::vector<BluetoothPeripheral> retrievePairedPeers() const override { return {}; }
    void unpairPeer(const BluetoothPeripheral&) override {}
    void respondToPairingRequest(const BluetoothPeripheral&, long, bool, const Dictionary&) override {}
};

class UnsupportedCentral : public BluetoothCentralManager, public std::enable_shared_from_this<UnsupportedCentral> {
public:
    explicit UnsupportedCentral(std::weak_ptr<BluetoothCentralManagerDelegate> delegate) : delegate_(std::move(delegate)) {}
    void announce() {
        RunLoop::main().post([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            self->state_ = BluetoothState::Unsupported;
            if (auto d = self->delegate_.lock()) d->centralManagerDidUpdateState(*self);
        });
    }
    BluetoothState state() const override { return state_; }
    void scanForPeripherals(const Dictionary&) override {}
    void stopScan() override {}
    bool isScanning() const override { return false; }
    void connectPeripheral(const BluetoothPeripheral&, const Dictionary&) override {}
    void cancelPeripheralConnection(const BluetoothPeripheral&, bool) override {}
    void tagPeer(const UUID&, const std::string&) override {}
    bool peerHasTag(const UUID&, const std::string&) const override { return false; }
    std::shared_ptr<BluetoothPairingAgent> sharedPairingAgent() override { return agent_; }

private:
    std::weak_ptr<BluetoothCentralManagerDelegate> delegate_;
    BluetoothState state_ = BluetoothState::Unknown;
    std::shared_ptr<NoPairingAgent> agent_ = std::make_shared<NoPairingAgent>();
};

}  // namespace

std::shared_ptr<BluetoothCentralManager> UnsupportedBluetoothStack::makeCentralManager(
    std::weak_ptr<BluetoothCentralManagerDelegate> delegate, BluetoothCentralOptions) {
    auto central = std::make_shared<UnsupportedCentral>(std::move(delegate));
    central->announce();
    return central;
}

}  // namespace vorn
