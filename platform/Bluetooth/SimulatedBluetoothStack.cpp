#include "Bluetooth/SimulatedBluetoothStack.h"

#include "Foundation/RunLoop.h"

#include <algorithm>

namespace vorn {

namespace {

// Stack events are asynchronous, as with a real controller: posted to the
// main loop, dropped when the receiver is gone.
template <class T, class F>
void postTo(const std::weak_ptr<T>& target, F body) {
    RunLoop::main().post([target, body = std::move(body)]() mutable {
        if (auto strong = target.lock()) body(*strong);
    });
}

}  // namespace

class SimulatedPairingAgent : public BluetoothPairingAgent {
public:
    explicit SimulatedPairingAgent(std::weak_ptr<SimulatedBluetoothStack> stack) : stack_(std::move(stack)) {}

    void setDelegate(std::weak_ptr<BluetoothPairingAgentDelegate> delegate) override { delegate_ = std::move(delegate); }
    std::vector<BluetoothPeripheral> retrievePairedPeers() const override {
        auto stack = stack_.lock();
        return stack ? stack->pairedPeers() : std::vector<BluetoothPeripheral>{};
    }
    void unpairPeer(const BluetoothPeripheral& peer) override {
        if (auto stack = stack_.lock()) stack->unpair(peer);
    }
    void respondToPairingRequest(const BluetoothPeripheral& peer, long type, bool accept,
                                 const Dictionary& data) override {
        if (auto stack = stack_.lock()) stack->respond(peer, type, accept, data);
    }

    template <class F>
    void tell(F body) {
        auto self = weakSelf_;
        RunLoop::main().post([self, body = std::move(body)]() mutable {
            auto agent = self.lock();
            if (!agent) return;
            if (auto delegate = agent->delegate_.lock()) body(*agent, *delegate);
        });
    }
    std::weak_ptr<SimulatedPairingAgent> weakSelf_;

private:
    std::weak_ptr<SimulatedBluetoothStack> stack_;
    std::weak_ptr<BluetoothPairingAgentDelegate> delegate_;
};

class SimulatedCentralManager : public BluetoothCentralManager,
                                public std::enable_shared_from_this<SimulatedCentralManager> {
public:
    SimulatedCentralManager(std::weak_ptr<SimulatedBluetoothStack> stack,
                            std::weak_ptr<BluetoothCentralManagerDelegate> delegate)
        : stack_(std::move(stack)), delegate_(std::move(delegate)) {}

    // Unknown until the first state update reaches the delegate, as with a
    // real stack: a new central never starts out "already powered on".
    BluetoothState state() const override { return reported_; }
    void scanForPeripherals(const Dictionary&) override {
        scanning_ = true;
        if (auto stack = stack_.lock()) stack->discoverFor(shared_from_this());
    }
    void stopScan() override { scanning_ = false; }
    bool isScanning() const override { return scanning_; }
    void connectPeripheral(const BluetoothPeripheral& peripheral, const Dictionary&) override {
        if (auto stack = stack_.lock()) stack->connect(shared_from_this(), peripheral);
    }
    void cancelPeripheralConnection(const BluetoothPeripheral& peripheral, bool) override {
        if (!connected_.erase(peripheral.identifier())) return;
        tell([peripheral](BluetoothCentralManager& c, BluetoothCentralManagerDelegate& d) {
            d.centralManagerDidDisconnectPeripheral(c, peripheral, std::nullopt);
        });
    }
    void tagPeer(const UUID& peer, const std::string& tag) override {
        if (auto stack = stack_.lock()) stack->tags_[peer].insert(tag);
    }
    bool peerHasTag(const UUID& peer, const std::string& tag) const override {
        auto stack = stack_.lock();
        return stack && stack->tags(peer).contains(tag);
    }
    std::shared_ptr<BluetoothPairingAgent> sharedPairingAgent() override {
        auto stack = stack_.lock();
        return stack ? stack->agent_ : nullptr;
    }

    template <class F>
    void tell(F body) {
        postTo(weak_from_this(), [body = std::move(body)](SimulatedCentralManager& central) mutable {
            if (auto delegate = central.delegate_.lock()) body(central, *delegate);
        });
    }

    void tellState() {
        postTo(weak_from_this(), [](SimulatedCentralManager& central) {
            auto stack = central.stack_.lock();
            central.reported_ = stack ? stack->state() : BluetoothState::Unsupported;
            if (auto delegate = central.delegate_.lock()) delegate->centralManagerDidUpdateState(central);
        });
    }

    bool scanning_ = false;
    std::set<UUID> connected_;
    BluetoothState reported_ = BluetoothState::Unknown;

private:
    std::weak_ptr<SimulatedBluetoothStack> stack_;
    std::weak_ptr<BluetoothCentralManagerDelegate> delegate_;
};

std::shared_ptr<SimulatedBluetoothStack> SimulatedBluetoothStack::make(BluetoothState initial) {
    std::shared_ptr<SimulatedBluetoothStack> stack(new SimulatedBluetoothStack(initial));
    stack->agent_ = std::make_shared<SimulatedPairingAgent>(stack);
    stack->agent_->weakSelf_ = stack->agent_;
    return stack;
}

SimulatedBluetoothStack::SimulatedBluetoothStack(BluetoothState initial) : state_(initial) {}
SimulatedBluetoothStack::~SimulatedBluetoothStack() = default;

std::shared_ptr<BluetoothCentralManager> SimulatedBluetoothStack::makeCentralManager(
    std::weak_ptr<BluetoothCentralManagerDelegate> delegate, BluetoothCentralOptions) {
    auto central = std::make_shared<SimulatedCentralManager>(weak_from_this(), std::move(delegate));
    centrals_.push_back(central);
    // A new central learns the stack's state once, as its first event.
    central->tellState();
    return central;
}

std::shared_ptr<BluetoothPowerManager> SimulatedBluetoothStack::powerManager() { return shared_from_this(); }

bool SimulatedBluetoothStack::isPowered() const {
    return state_ == BluetoothState::PoweredOn || state_ == BluetoothState::RestrictedPoweredOn;
}

void SimulatedBluetoothStack::setPowered(bool powered) {
    if (!powered) {
        setState(BluetoothState::PoweredOff);
        return;
    }
    if (!powerOnState_) return;
    postTo(weak_from_this(), [target = *powerOnState_](SimulatedBluetoothStack& stack) { stack.setState(target); });
}

void SimulatedBluetoothStack::setState(BluetoothState state) {
    state_ = state;
    for (auto& central : liveCentrals()) central->tellState();
}

void SimulatedBluetoothStack::addPeripheral(SimulatedPeripheralScript script) {
    peripherals_.push_back(std::move(script));
    for (auto& central : liveCentrals()) {
        if (central->scanning_) discoverFor(central);
    }
}

void SimulatedBluetoothStack::addPairedPeer(const BluetoothPeripheral& peer, std::set<std::string> tags) {
    if (!isPaired(peer.identifier())) paired_.push_back(peer);
    tags_[peer.identifier()].insert(tags.begin(), tags.end());
}

void SimulatedBluetoothStack::disconnectPeripheral(const UUID& peer, std::optional<Error> error) {
    for (auto& central : liveCentrals()) {
        if (!central->connected_.erase(peer)) continue;
        BluetoothPeripheral peripheral(peer, script(peer) ? script(peer)->peripheral.name() : std::string());
        central->tell([peripheral, error](BluetoothCentralManager& c, BluetoothCentralManagerDelegate& d) {
            d.centralManagerDidDisconnectPeripheral(c, peripheral, error);
        });
    }
}

void SimulatedBluetoothStack::sendPairingRequest(const BluetoothPeripheral& peer, long type,
                                                 std::optional<std::uint32_t> passkey) {
    agent_->tell([peer, type, passkey](BluetoothPairingAgent& a, BluetoothPairingAgentDelegate& d) {
        d.pairingAgentDidReceivePairingRequest(a, peer, type, passkey);
    });
}

bool SimulatedBluetoothStack::isPaired(const UUID& peer) const {
    return std::any_of(paired_.begin(), paired_.end(), [&](const auto& p) { return p.identifier() == peer; });
}

std::set<std::string> SimulatedBluetoothStack::tags(const UUID& peer) const {
    auto it = tags_.find(peer);
    return it == tags_.end() ? std::set<std::string>{} : it->second;
}

bool SimulatedBluetoothStack::isScanning() const {
    auto centrals = liveCentrals();
    return std::any_of(centrals.begin(), centrals.end(), [](const auto& c) { return c->scanning_; });
}

bool SimulatedBluetoothStack::isConnected(const UUID& peer) const {
    auto centrals = liveCentrals();
    return std::any_of(centrals.begin(), centrals.end(), [&](const auto& c) { return c->connected_.contains(peer); });
}

int SimulatedBluetoothStack::connectCount(const UUID& peer) const {
    auto it = connectCounts_.find(peer);
    return it == connectCounts_.end() ? 0 : it->second;
}

int SimulatedBluetoothStack::centralCount() const { return static_cast<int>(liveCentrals().size()); }

const SimulatedPeripheralScript* SimulatedBluetoothStack::script(const UUID& peer) const {
    for (const auto& s : peripherals_) {
        if (s.peripheral.identifier() == peer) return &s;
    }
    return nullptr;
}

void SimulatedBluetoothStack::discoverFor(const std::shared_ptr<SimulatedCentralManager>& central) {
    for (const auto& s : peripherals_) {
        if (!s.advertises) continue;
        Dictionary advertisement{{kBluetoothAdvertisementLocalNameKey, s.localName}};
        central->tell([peripheral = s.peripheral, advertisement](BluetoothCentralManager& c,
                                                                  BluetoothCentralManagerDelegate& d) {
            // Only a scanning central hears advertisements.
            if (c.isScanning()) d.centralManagerDidDiscoverPeripheral(c, peripheral, advertisement, -50);
        });
    }
}

void SimulatedBluetoothStack::connect(const std::shared_ptr<SimulatedCentralManager>& central,
                                      const BluetoothPeripheral& peer) {
    ++connectCounts_[peer.identifier()];
    const SimulatedPeripheralScript* s = script(peer.identifier());
    if (s && !s->answersConnect) return;
    if (!s || !s->connects) {
        Error error = s && s->connectError ? *s->connectError : Error(kBluetoothErrorDomain, 14, {{kLocalizedDescriptionKey, "Peer not found"}});
        central->tell([peer, error](BluetoothCentralManager& c, BluetoothCentralManagerDelegate& d) {
            d.centralManagerDidFailToConnectPeripheral(c, peer, error);
        });
        return;
    }
    central->connected_.insert(peer.identifier());
    central->tell([peer](BluetoothCentralManager& c, BluetoothCentralManagerDelegate& d) {
        d.centralManagerDidConnectPeripheral(c, peer);
    });
    // A link that needs security makes the peripheral ask for pairing; with a
    // bonded peer the stack encrypts with the stored keys and asks nothing,
    // as a real stack does (even when the peer has lost its side of the bond).
    if (s->pairingRequestType >= 0 && !isPaired(peer.identifier()))
        sendPairingRequest(s->peripheral, s->pairingRequestType, s->passkey);
}

void SimulatedBluetoothStack::respond(const BluetoothPeripheral& peer, long type, bool accept, const Dictionary& data) {
    answers_.push_back({peer, type, accept, data});
    const SimulatedPeripheralScript* s = script(peer.identifier());
    if (s && !s->answersPairing) return;
    if (accept && isPaired(peer.identifier())) {
        // A bonded peer is not paired again: its bond must be removed first.
        Error error(kBluetoothErrorDomain, 15, {{kLocalizedDescriptionKey, "Already paired"}});
        agent_->tell([peer, error](BluetoothPairingAgent& a, BluetoothPairingAgentDelegate& d) { d.pairingAgentDidFailToPair(a, peer, error); });
        return;
    }
    if (accept && s && s->pairingSucceeds) {
        paired_.push_back(s->peripheral);
        agent_->tell([peer](BluetoothPairingAgent& a, BluetoothPairingAgentDelegate& d) { d.pairingAgentDidCompletePairing(a, peer); });
        return;
    }
    Error error(kBluetoothErrorDomain, accept ? 5 : 6,
                {{kLocalizedDescriptionKey, accept ? "Authentication failed" : "Pairing rejected"}});
    agent_->tell([peer, error](BluetoothPairingAgent& a, BluetoothPairingAgentDelegate& d) { d.pairingAgentDidFailToPair(a, peer, error); });
}

void SimulatedBluetoothStack::unpair(const BluetoothPeripheral& peer) {
    unpairRequests_.push_back(peer.identifier());
    if (!answersUnpair_) return;
    auto it = std::find_if(paired_.begin(), paired_.end(), [&](const auto& p) { return p.identifier() == peer.identifier(); });
    if (it == paired_.end()) return;
    BluetoothPeripheral removed = *it;
    paired_.erase(it);
    tags_.erase(peer.identifier());
    agent_->tell([removed](BluetoothPairingAgent& a, BluetoothPairingAgentDelegate& d) { d.pairingAgentDidUnpairPeer(a, removed); });
}

std::vector<std::shared_ptr<SimulatedCentralManager>> SimulatedBluetoothStack::liveCentrals() const {
    std::vector<std::shared_ptr<SimulatedCentralManager>> live;
    for (const auto& weak : centrals_) {
        if (auto c = weak.lock()) live.push_back(c);
    }
    return live;
}

}  // namespace vorn
