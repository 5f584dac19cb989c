#include "AccessoryPairingWizard.h"

#include "BTDaemonAlert.h"
#include "PairedAccessoryStore.h"

#include "Bluetooth/BluetoothBundle.h"
#include "Bluetooth/QAPAccessoryService.h"
#include "Log/Log.h"

#include <algorithm>
#include <cstdio>

using vorn::BluetoothPeripheral;
using vorn::Dictionary;
using vorn::Value;

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.bluetooth", "BTZephrel");
    return logger;
}

// Passkeys and pairing tokens are shown like this in every log line, even
// with private logging on.
constexpr const char* kMasked = "<private>";

constexpr std::uint32_t kSignpostStateChange = 0x2B830324;
constexpr const char* kFastConnectionTag = "FastConnection";
constexpr const char* kQuorvinManufacturer = "Quorvin Inc.";
constexpr const char* kSpecialModel = "R2958";

std::optional<std::uint64_t> connectionIDOf(const Dictionary& info) {
    auto id = info.number(vorn::QAPAppBTPairingConnectionIDKey);
    if (!id) return std::nullopt;
    return static_cast<std::uint64_t>(*id);
}

// Our wire carries the passkey as 4 bytes, least significant first.
vorn::Data passkeyBytes(std::uint32_t passkey) {
    return {static_cast<std::uint8_t>(passkey), static_cast<std::uint8_t>(passkey >> 8),
            static_cast<std::uint8_t>(passkey >> 16), static_cast<std::uint8_t>(passkey >> 24)};
}

std::uint32_t passkeyFrom(const vorn::Data& data) {
    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

// A copy of a notification's info fit for the log: passkeys and tokens masked.
Value loggable(Dictionary info) {
    if (info.contains(vorn::QAPAppBTPairingInfoKey)) info.set(vorn::QAPAppBTPairingInfoKey, kMasked);
    if (info.contains(vorn::QAPAppBTPairingDataKey)) info.set(vorn::QAPAppBTPairingDataKey, kMasked);
    return Value(std::move(info));
}

Value loggableEntry(Dictionary entry) {
    if (entry.contains(kPairedAccessoryLocalIdentifierKey)) entry.set(kPairedAccessoryLocalIdentifierKey, kMasked);
    return Value(std::move(entry));
}

// The platform's "%@" substitution of a localised format, in order.
std::string formatWithObjects(const std::string& format, const std::vector<std::string>& objects) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            out += next < objects.size() ? objects[next++] : std::string("(null)");
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// A peripheral as the log shows it: by name, for its identifier is the
// pairing token we give the accessory.
std::string shown(const BluetoothPeripheral& peripheral) {
    return peripheral.name().empty() ? std::string("(unnamed)") : peripheral.name();
}

std::string shown(const std::optional<BluetoothPeripheral>& peripheral) {
    return peripheral ? shown(*peripheral) : std::string("(null)");
}

bool isOn(vorn::BluetoothState s) {
    return s == vorn::BluetoothState::PoweredOn || s == vorn::BluetoothState::RestrictedPoweredOn;
}

}  // namespace

const char* AccessoryPairingWizard::toString(State state) {
    switch (state) {
    case State::Initialized: return "Initialized";
    case State::EstablishLECommunication: return "EstablishLECommunication";
    case State::ExchangeInitialState: return "ExchangeInitialState";
    case State::TurnOnBluetooth: return "TurnOnBluetooth";
    case State::DeterminePairStatus: return "DeterminePairStatus";
    case State::EraseExistingKeys: return "EraseExistingKeys";
    case State::ExchangeOOBData: return "ExchangeOOBData";
    case State::EnterPairingMode: return "EnterPairingMode";
    case State::DiscoverPeripheral: return "DiscoverPeripheral";
    case State::ConnectPeripheral: return "ConnectPeripheral";
    case State::InitiatePairing: return "InitiatePairing";
    case State::ExchangePasskeyData: return "ExchangePasskeyData";
    case State::AskUserApproval: return "AskUserApproval";
    case State::AcceptPairing: return "AcceptPairing";
    case State::SendPairingInfo: return "SendPairingInfo";
    case State::StorePairingInfo: return "StorePairingInfo";
    case State::Finished: return "Finished";
    case State::Failed: return "Failed";
    }
    return "Unknown";
}

const char* AccessoryPairingWizard::toString(Event event) {
    switch (event) {
    case Event::Start: return "Start";
    case Event::CentralStateUpdated: return "CentralStateUpdated";
    case Event::PairInfoReceived: return "PairInfoReceived";
    case Event::StateUpdateReceived: return "StateUpdateReceived";
    case Event::PairDataReceived: return "PairDataReceived";
    case Event::PeripheralDiscovered: return "PeripheralDiscovered";
    case Event::PeripheralConnected: return "PeripheralConnected";
    case Event::PeripheralConnectFailed: return "PeripheralConnectFailed";
    case Event::PeripheralDisconnected: return "PeripheralDisconnected";
    case Event::PairingRequested: return "PairingRequested";
    case Event::PairingCompleted: return "PairingCompleted";
    case Event::PairingFailed: return "PairingFailed";
    case Event::PeerUnpaired: return "PeerUnpaired";
    case Event::PowerAlertAnswered: return "PowerAlertAnswered";
    case Event::ApprovalAlertAnswered: return "ApprovalAlertAnswered";
    case Event::TimerExpired: return "TimerExpired";
    }
    return "Unknown";
}

// ---------------------------------------------------------------------------
// Life cycle

std::shared_ptr<AccessoryPairingWizard> AccessoryPairingWizard::make(const Dictionary& accessoryInfo, int pairingMethod,
                                                                     std::weak_ptr<AccessoryPairingWizardDelegate> delegate,
                                                                     std::shared_ptr<BTZephrelEnvironment> environment) {
    std::shared_ptr<AccessoryPairingWizard> wizard(new AccessoryPairingWizard());
    wizard->delegate_ = std::move(delegate);
    wizard->env_ = std::move(environment);
    // The first wizard of the process moves a list stored outside the container into it.
    if (wizard->env_->store) wizard->env_->store->migrate();
    wizard->connectionID_ = connectionIDOf(accessoryInfo).value_or(0);
    wizard->accessoryID_ = accessoryInfo.data(vorn::QAPAppBTPairingUUIDKey).value_or(vorn::Data{});
    wizard->discoveryName_ = discoveryNameForAccessoryID(wizard->accessoryID_);
    wizard->pairingMethod_ = pairingMethod;
    if (accessoryInfo.string(vorn::QAPAppBTPairingAccManufacturer) == kQuorvinManufacturer &&
        accessoryInfo.string(vorn::QAPAppBTPairingAccModel) == kSpecialModel) {
        log().info("Accessory \"%{public}@\" is an Quorvin device", kSpecialModel);
        wizard->accessoryType_ = 1;
    }

    if (auto& service = wizard->env_->accessories) {
        std::weak_ptr<AccessoryPairingWizard> weak = wizard;
        auto observe = [&](const char* name, void (AccessoryPairingWizard::*handler)(const Dictionary&)) {
            wizard->observerTokens_.push_back(service->addObserver(name, [weak, handler](const std::string&, const Dictionary& info) {
                if (auto self = weak.lock()) ((*self).*handler)(info);
            }));
        };
        observe(vorn::QAPAppBTPairingDidUpdateStateKey, &AccessoryPairingWizard::handleAccessoryDidUpdateStateNotification);
        observe(vorn::QAPAppBTPairingDidSendPairInfoKey, &AccessoryPairingWizard::handleAccessoryPairInfoNotification);
        observe(vorn::QAPAppBTPairingDidSendPairDataKey, &AccessoryPairingWizard::handleAccessoryPairDataNotification);
        service->startNotificationDelivery();
    }
    return wizard;
}

AccessoryPairingWizard::~AccessoryPairingWizard() {
    for (auto& timer : timers_) timer.cancel();
    if (auto& service = env_->accessories) {
        service->stopNotificationDelivery();
        for (auto token : observerTokens_) service->removeObserver(token);
    }
    if (userAlert_) userAlert_->cancel();
}

std::string AccessoryPairingWizard::discoveryNameForAccessoryID(const vorn::Data& accessoryID) {
    std::string name;
    for (std::size_t i = 3; i < accessoryID.size(); ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", accessoryID[i]);
        name += hex;
    }
    return name;
}

std::string AccessoryPairingWizard::methodName() const {
    switch (pairingMethod_) {
    case Passkey: return "passkey";
    case OutOfBand: return "out-of-band";
    default: return "unknown";
    }
}

std::string AccessoryPairingWizard::description() const {
    char head[160];
    std::snprintf(head, sizeof head, "<AccessoryPairingWizard: %p state = %lu, connectionID = 0x%llx, accessoryID = ",
                  static_cast<const void*>(this), static_cast<unsigned long>(state_),
                  static_cast<unsigned long long>(connectionID_));
    return head + Value(accessoryID_).description() + ", pairingMethod = " + methodName() +
           ", peripheral = " + shown(peripheral_) + ">";
}

vorn::Array AccessoryPairingWizard::pairedAccessories() const {
    return env_->store ? env_->store->pairedAccessories() : vorn::Array{};
}

void AccessoryPairingWizard::setPairedAccessories(const vorn::Array& entries) {
    if (env_->store) env_->store->setPairedAccessories(entries);
}

// ---------------------------------------------------------------------------
// Commands

void AccessoryPairingWizard::startPairing() { dispatch({.event = Event::Start}); }

AccessoryPairingWizard::State AccessoryPairingWizard::nextState() const {
    switch (state_) {
    case State::Initialized: return State::EstablishLECommunication;
    case State::EstablishLECommunication: return State::ExchangeInitialState;
    case State::ExchangeInitialState: return State::TurnOnBluetooth;
    case State::TurnOnBluetooth: return State::DeterminePairStatus;
    case State::DeterminePairStatus: return State::EraseExistingKeys;
    case State::EraseExistingKeys: return pairingMethod_ == OutOfBand ? State::ExchangeOOBData : State::EnterPairingMode;
    case State::ExchangeOOBData: return State::EnterPairingMode;
    case State::EnterPairingMode: return State::DiscoverPeripheral;
    case State::DiscoverPeripheral: return State::ConnectPeripheral;
    case State::ConnectPeripheral: return State::InitiatePairing;
    case State::InitiatePairing: return pairingMethod_ == OutOfBand ? State::AskUserApproval : State::ExchangePasskeyData;
    case State::ExchangePasskeyData: return State::AskUserApproval;
    case State::AskUserApproval: return State::AcceptPairing;
    case State::AcceptPairing: return State::SendPairingInfo;
    case State::SendPairingInfo: return State::StorePairingInfo;
    case State::StorePairingInfo: return State::Finished;
    case State::Finished: return State::Finished;
    case State::Failed: return State::Failed;
    }
    return State::Failed;
}

void AccessoryPairingWizard::advanceState() {
    if (state_ == State::Finished || state_ == State::Failed || done_) return;
    if (env_->readSignposts) env_->signpostsEnabled = env_->readSignposts();
    if (env_->signpostsEnabled) env_->trace(kSignpostStateChange, static_cast<std::uint64_t>(state_));
    enter(nextState());
}

void AccessoryPairingWizard::enter(State next) {
    State previous = state_;
    state_ = next;
    ++entry_;
    log().debug("%{public}s \u2192 %{public}s", toString(previous), toString(next));
    switch (next) {
    case State::Initialized: break;
    case State::EstablishLECommunication: establishLECommunication(); break;
    case State::ExchangeInitialState: exchangeInitialState(); break;
    case State::TurnOnBluetooth: turnOnBluetooth(); break;
    case State::DeterminePairStatus: determinePairStatus(); break;
    case State::EraseExistingKeys: eraseExistingKeys(); break;
    case State::ExchangeOOBData: exchangeOOBData(); break;
    case State::EnterPairingMode: enterPairingMode(); break;
    case State::DiscoverPeripheral: discoverPeripheral(); break;
    case State::ConnectPeripheral: connectPeripheral(); break;
    case State::InitiatePairing: initiatePairing(); break;
    case State::ExchangePasskeyData: exchangePasskeyData(); break;
    case State::AskUserApproval: askUserApproval(); break;
    case State::AcceptPairing: acceptPairing(); break;
    case State::SendPairingInfo: sendPairingInfo(); break;
    case State::StorePairingInfo: storePairingInfo(); break;
    case State::Finished: finishPairing(); break;
    case State::Failed: failPairing(); break;
    }
}

void AccessoryPairingWizard::finishPairing() {
    if (done_) return;
    done_ = true;
    auto self = shared_from_this();
    if (state_ != State::Finished) {
        log().debug("%{public}s \u2192 %{public}s", toString(state_), toString(State::Finished));
        state_ = State::Finished;
    }
    for (auto& timer : timers_) timer.cancel();
    log().info("Stopping updates from accessory \"%{public}@\"", *this);
    if (env_->accessories) env_->accessories->QAPBluetoothDeviceStopBLEUpdates(connectionID_);
    tellDelegate(true);
}

void AccessoryPairingWizard::failPairing() {
    if (done_) return;
    done_ = true;
    auto self = shared_from_this();
    for (auto& timer : timers_) timer.cancel();
    log().info("Stopping updates from accessory \"%{public}@\"", *this);
    if (env_->accessories) env_->accessories->QAPBluetoothDeviceStopBLEUpdates(connectionID_);
    if (centralManager_) centralManager_->stopScan();
    dismissUserAlert();
    if (peripheral_ && centralManager_) {
        if (static_cast<unsigned long>(state_) < static_cast<unsigned long>(State::AcceptPairing)) {
            centralManager_->cancelPeripheralConnection(*peripheral_, true);
        } else {
            log().error("Unpairing peripheral \"%{public}@\"", shown(peripheral_));
            if (pairingAgent_) pairingAgent_->unpairPeer(*peripheral_);
        }
    }
    if (state_ != State::Failed) {
        log().debug("%{public}s \u2192 %{public}s", toString(state_), toString(State::Failed));
        state_ = State::Failed;
    }
    tellDelegate(false);
}

void AccessoryPairingWizard::tellDelegate(bool success) {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->accessoryPairingWizardDidFinish(self, success);
}

void AccessoryPairingWizard::startExpirationTimer(unsigned long seconds) {
    State state = state_;
    std::uint64_t entry = entry_;
    std::weak_ptr<AccessoryPairingWizard> weak = weak_from_this();
    timers_.push_back(vorn::RunLoop::main().after(static_cast<double>(seconds), [weak, state, seconds, entry] {
        if (auto self = weak.lock()) self->timerExpiredWithState(state, seconds, entry);
    }));
}

void AccessoryPairingWizard::timerExpiredWithState(State state, unsigned long after, std::uint64_t entry) {
    log().debug("Checking timeout for state %lu (current: %lu)", static_cast<unsigned long>(state),
                static_cast<unsigned long>(state_));
    // A timer belongs to one wait: a state left and entered again (a
    // reconnect) or a new wait in the same state makes it stale.
    if (state != state_ || entry != entry_ || done_) return;
    dispatch({.event = Event::TimerExpired, .seconds = after});
}

// ---------------------------------------------------------------------------
// Dispatch

void AccessoryPairingWizard::dispatch(const Input& input) {
    auto self = shared_from_this();  // the delegate may drop us while we run
    State before = state_;
    switch (before) {
    case State::Initialized: handleInitialized(input); break;
    case State::EstablishLECommunication: handleEstablishLECommunication(input); break;
    case State::ExchangeInitialState: handleExchangeInitialState(input); break;
    case State::TurnOnBluetooth: handleTurnOnBluetooth(input); break;
    case State::DeterminePairStatus: handleDeterminePairStatus(input); break;
    case State::EraseExistingKeys: handleEraseExistingKeys(input); break;
    case State::ExchangeOOBData: handleExchangeOOBData(input); break;
    case State::EnterPairingMode: handleEnterPairingMode(input); break;
    case State::DiscoverPeripheral: handleDiscoverPeripheral(input); break;
    case State::ConnectPeripheral: handleConnectPeripheral(input); break;
    case State::InitiatePairing: handleInitiatePairing(input); break;
    case State::ExchangePasskeyData: handleExchangePasskeyData(input); break;
    case State::AskUserApproval: handleAskUserApproval(input); break;
    case State::AcceptPairing: handleAcceptPairing(input); break;
    case State::SendPairingInfo: handleSendPairingInfo(input); break;
    case State::StorePairingInfo: handleStorePairingInfo(input); break;
    case State::Finished: handleFinished(input); break;
    case State::Failed: handleFailed(input); break;
    }
    log().debug("state %{public}s, event %{public}s -> state %{public}s", toString(before), toString(input.event),
                toString(state_));
}

// What any state does with an event it does not wait for.
void AccessoryPairingWizard::ignore(const Input& in) {
    switch (in.event) {
    case Event::Start:
        log().info("Ignoring start command as wizard is already running");
        break;
    case Event::CentralStateUpdated:
        failOnLinkLoss(in);
        break;
    case Event::PairInfoReceived:
        log().info("Ignoring pair info notification outside of initial exchange state");
        break;
    case Event::PairDataReceived:
        if (state_ != State::ExchangeOOBData) log().info("Ignoring pair data notification outside of data exchange states");
        break;
    case Event::PeripheralDiscovered:
        log().debug("Ignoring discovery event outside of discovery state");
        break;
    case Event::PeripheralDisconnected:
        if (state_ == State::Finished || state_ == State::Failed) {
            log().info("Disconnected peripheral \"%{public}@\"", shown(in.peripheral));
        } else {
            log().error("Unexpectedly disconnected peripheral \"%{public}@\" with error %{public}@", shown(in.peripheral), in.error);
            failPairing();
        }
        break;
    case Event::PairingRequested:
        log().error("Failing pairing request from peripheral \"%{public}@\" outside of initiate pairing state", shown(in.peripheral));
        if (pairingAgent_) pairingAgent_->respondToPairingRequest(in.peripheral, in.pairingType, false, {});
        break;
    case Event::PeerUnpaired:
        log().info("Received Skylace unpair event for peripheral \"%{public}@\"", shown(in.peripheral));
        break;
    case Event::StateUpdateReceived:
    case Event::PeripheralConnected:
    case Event::PeripheralConnectFailed:
    case Event::PairingCompleted:
    case Event::PairingFailed:
    case Event::PowerAlertAnswered:
    case Event::ApprovalAlertAnswered:
    case Event::TimerExpired:
        break;
    }
}

void AccessoryPairingWizard::failOnLinkLoss(const Input& in) {
    if (done_ || static_cast<unsigned long>(state_) < static_cast<unsigned long>(State::DiscoverPeripheral)) return;
    if (in.centralState > vorn::number(vorn::BluetoothState::PoweredOff)) return;
    log().error("Skylace %{public}s in the middle of accessory pairing",
                in.centralState == vorn::number(vorn::BluetoothState::PoweredOff) ? "powered off" : "reset");
    failPairing();
}

// ---------------------------------------------------------------------------
// One handler per state: each names the events its state takes; every other
// event goes to ignore(), the one place that logs or refuses what a state
// does not wait for.

void AccessoryPairingWizard::handleInitialized(const Input& in) {
    switch (in.event) {
    case Event::Start: advanceState(); break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleEstablishLECommunication(const Input& in) {
    switch (in.event) {
    case Event::CentralStateUpdated:
        if (in.centralState >= vorn::number(vorn::BluetoothState::PoweredOff)) {
            advanceState();
        } else {
            log().error("Failed to establish initial communication with Skylace - state is %ld", in.centralState);
            failPairing();
        }
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleExchangeInitialState(const Input& in) {
    switch (in.event) {
    case Event::PairInfoReceived: {
        auto mode = in.info.number(vorn::QAPAppBTPairingModeKey);
        if (!mode || *mode != pairingMethod_) {
            log().error("Accessory pairing method (%d) does not match selected method (%{public}@)",
                        static_cast<int>(mode.value_or(-1)), methodName());
            failPairing();
            break;
        }
        std::set<vorn::UUID> tokens;
        if (const vorn::Array* list = in.info.array(vorn::QAPAppBTPairingInfoKey)) {
            for (const Value& item : *list) {
                const vorn::Data* bytes = item.asData();
                if (!bytes || bytes->size() != 16) {
                    log().error("Accessory \"%{public}@\" sent a pairing token of %lu bytes instead of 16", *this,
                                static_cast<unsigned long>(bytes ? bytes->size() : 0));
                    failPairing();
                    return;
                }
                std::array<std::uint8_t, 16> raw{};
                std::copy(bytes->begin(), bytes->end(), raw.begin());
                tokens.insert(vorn::UUID(raw));
            }
        }
        accessoryCookies_.insert(tokens.begin(), tokens.end());
        log().info("Received %lu pairing token(s): %{public}@", static_cast<unsigned long>(tokens.size()), kMasked);
        advanceState();
        break;
    }
    case Event::TimerExpired:
        log().error("Failed to receive pairing information from accessory \"%{public}@\" after %lu seconds", *this, in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleTurnOnBluetooth(const Input& in) {
    switch (in.event) {
    case Event::CentralStateUpdated:
        if (in.centralState == vorn::number(vorn::BluetoothState::PoweredOn)) {
            log().info("Bluetooth power is now ON");
            dismissUserAlert();  // the question is moot
            advanceState();
        }
        break;
    case Event::PowerAlertAnswered:
        if (in.response == vorn::kSystemAlertAlternateResponse) {
            log().info("Turning Bluetooth ON in response to user request");
            env_->bluetooth->powerManager()->setPowered(true);
            ++entry_;  // the wait for the answer is over; the power-on wait begins
            startExpirationTimer(10);
        } else {
            log().info("Failing pairing as user chose not to power Bluetooth on");
            failPairing();
        }
        break;
    case Event::TimerExpired:
        if (userAlert_) {
            log().error("Failed to receive user response for accessory \"%{public}@\" after %lu seconds", *this, in.seconds);
        } else {
            log().error("Failed to receive Bluetooth power on event after %lu seconds", in.seconds);
        }
        failPairing();
        break;
    default: ignore(in); break;
    }
}

// Passed through at once: nothing outside is awaited here.
void AccessoryPairingWizard::handleDeterminePairStatus(const Input& in) { ignore(in); }

// Waits only while this accessory's own stale bond is being removed.
void AccessoryPairingWizard::handleEraseExistingKeys(const Input& in) {
    switch (in.event) {
    case Event::PeerUnpaired:
        if (!oldPeripheral_ || in.peripheral != *oldPeripheral_) {
            ignore(in);
            break;
        }
        log().info("Successfully unpaired old peripheral \"%{public}@\"", shown(in.peripheral));
        oldPeripheral_.reset();
        advanceState();
        break;
    case Event::TimerExpired:
        log().error("Failed to erase existing keys after %lu seconds", in.seconds);
        advanceState();
        break;
    default: ignore(in); break;
    }
}

// Waits only for its timer: out-of-band pair data is not taken in.
void AccessoryPairingWizard::handleExchangeOOBData(const Input& in) {
    switch (in.event) {
    case Event::TimerExpired:
        log().error("Failed to receive OOB data from accessory \"%{public}@\" after %lu seconds", *this, in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleEnterPairingMode(const Input& in) {
    switch (in.event) {
    case Event::StateUpdateReceived:
        if (in.info.boolean(vorn::QAPAppBTPairingModeEnabledKey).value_or(false)) {
            log().info("Received state update with pairing mode enabled");
            advanceState();
        } else {
            log().error("Received state update but pairing mode is NOT enabled");
            failPairing();
        }
        break;
    case Event::TimerExpired:
        log().error("Failed to advance unexpected state %lu after %lu seconds", static_cast<unsigned long>(state_),
                    in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleDiscoverPeripheral(const Input& in) {
    switch (in.event) {
    case Event::PeripheralDiscovered: {
        auto name = in.info.string(vorn::kBluetoothAdvertisementLocalNameKey);
        // An accessory identifier too short to name a peripheral matches none.
        if (discoveryName_.empty() || name != discoveryName_) break;
        log().info("Found \"%{public}@\" advertised by peripheral \"%{public}@\"", *name, shown(in.peripheral));
        centralManager_->stopScan();
        if (oldPeripheral_ && !eraseOldPeripheralFirst_ && in.peripheral == *oldPeripheral_) {
            // The kept pairing is the very peripheral we pair: the stack would
            // reuse its stale bond instead of pairing, so it goes first.
            log().info("Peripheral \"%{public}@\" is the one paired before", shown(in.peripheral));
            eraseOldPeripheralFirst_ = true;
            enter(State::EraseExistingKeys);
            break;
        }
        peripheral_ = in.peripheral;
        advanceState();
        break;
    }
    case Event::TimerExpired:
        log().error("Failed to discover peripheral after %lu seconds", in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleConnectPeripheral(const Input& in) {
    switch (in.event) {
    case Event::PeripheralConnected:
        if (!peripheral_ || in.peripheral != *peripheral_) break;
        log().info("Successfully connected peripheral \"%{public}@\"", shown(in.peripheral));
        advanceState();
        break;
    case Event::PeripheralConnectFailed:
        if (!peripheral_ || in.peripheral != *peripheral_) break;
        log().error("Failed to connect peripheral \"%{public}@\" with error %{public}@", shown(in.peripheral), in.error);
        failPairing();
        break;
    case Event::TimerExpired:
        log().error("Failed to connect peripheral \"%{public}@\" after %lu seconds", shown(peripheral_), in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleInitiatePairing(const Input& in) {
    switch (in.event) {
    case Event::PairingRequested: {
        const bool fits = pairingMethod_ == Passkey
                              ? (in.pairingType == 1 || in.pairingType == 2)
                              : (pairingMethod_ == OutOfBand && in.pairingType == 5);
        if (!peripheral_ || in.peripheral != *peripheral_) {
            log().error("Failing unexpected pairing request from peripheral \"%{public}@\"", shown(in.peripheral));
        } else if (!fits) {
            log().error("Failing pairing request from peripheral \"%{public}@\" as type (%ld) doesn't match what we negotiated (%{public}@)",
                        shown(in.peripheral), in.pairingType, methodName());
        } else {
            const char* kind = in.pairingType == 1 ? "passkey display" : in.pairingType == 2 ? "passkey entry" : "out-of-band";
            log().info("Received \"%{public}s\" pairing request from peripheral \"%{public}@\"", kind, shown(in.peripheral));
            pairingType_ = in.pairingType;
            if (in.pairingType == 1) passkey_ = in.passkey;
            advanceState();
            break;
        }
        if (pairingAgent_) pairingAgent_->respondToPairingRequest(in.peripheral, in.pairingType, false, {});
        break;
    }
    case Event::PeripheralDisconnected:
        log().error("Unexpectedly disconnected peripheral \"%{public}@\" with error %{public}@", shown(in.peripheral), in.error);
        if (connectionTryCount_ < 5) {
            ++connectionTryCount_;
            enter(State::ConnectPeripheral);
        } else {
            failPairing();
        }
        break;
    case Event::TimerExpired:
        log().error("Failed to receive pairing request for peripheral \"%{public}@\" after %lu seconds", shown(peripheral_), in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleExchangePasskeyData(const Input& in) {
    switch (in.event) {
    case Event::PairDataReceived: {
        auto data = in.info.data(vorn::QAPAppBTPairingDataKey);
        if (!data || data->size() < 4) {
            log().error("Accessory \"%{public}@\" sent %lu bytes of pair data instead of 4", *this,
                        static_cast<unsigned long>(data ? data->size() : 0));
            failPairing();
            break;
        }
        std::uint32_t p = passkeyFrom(*data);
        if (passkey_ && p != 0) {
            log().error("Accessory provided extraneous passkey in pair data notification");
            failPairing();
        } else if (!passkey_ && p == 0) {
            log().error("Accessory failed to provide passkey in pair data notification");
            failPairing();
        } else {
            if (p != 0) {
                passkey_ = p;
                log().info("Received pair data notification with passkey %{public}@", kMasked);
            }
            advanceState();
        }
        break;
    }
    case Event::TimerExpired:
        log().error("Failed to receive passkey data from accessory \"%{public}@\" after %lu seconds", *this, in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleAskUserApproval(const Input& in) {
    switch (in.event) {
    case Event::ApprovalAlertAnswered:
        if (in.response == vorn::kSystemAlertAlternateResponse) {
            log().info("Accepting pairing to accessory \"%{public}@\" in response to user request", *this);
            advanceState();
        } else {
            log().info("Failing pairing upon user rejection");
            failPairing();
        }
        break;
    case Event::TimerExpired:
        log().error("Failed to receive user response for accessory \"%{public}@\" after %lu seconds", *this, in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleAcceptPairing(const Input& in) {
    switch (in.event) {
    case Event::PairingCompleted:
        if (!peripheral_ || in.peripheral != *peripheral_) break;
        log().info("Successfully paired peripheral \"%{public}@\"", shown(in.peripheral));
        advanceState();
        break;
    case Event::PairingFailed:
        if (!peripheral_ || in.peripheral != *peripheral_) break;
        log().error("Failed to pair peripheral \"%{public}@\" with error %{public}@", shown(in.peripheral), in.error);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

void AccessoryPairingWizard::handleSendPairingInfo(const Input& in) {
    switch (in.event) {
    case Event::StateUpdateReceived:
        if (in.info.number(vorn::QAPAppBTPairingStateKey) == 0) {
            log().info("Received state update with pairing state success");
            advanceState();
        } else {
            log().error("Received state update but pairing state is NOT success");
            failPairing();
        }
        break;
    case Event::TimerExpired:
        log().error("Failed to receive pair state update from accessory \"%{public}@\" after %lu seconds", *this, in.seconds);
        failPairing();
        break;
    default: ignore(in); break;
    }
}

// Passed through at once.
void AccessoryPairingWizard::handleStorePairingInfo(const Input& in) { ignore(in); }

void AccessoryPairingWizard::handleFinished(const Input& in) { ignore(in); }

void AccessoryPairingWizard::handleFailed(const Input& in) { ignore(in); }

// ---------------------------------------------------------------------------
// State entries

void AccessoryPairingWizard::establishLECommunication() {
    log().info("Establishing communication with Skylace");
    std::weak_ptr<vorn::BluetoothCentralManagerDelegate> delegate = std::static_pointer_cast<vorn::BluetoothCentralManagerDelegate>(shared_from_this());
    centralManager_ = env_->bluetooth->makeCentralManager(delegate, {.restrictedStateOperation = true});
}

void AccessoryPairingWizard::exchangeInitialState() {
    log().info("Sending initial state to accessory \"%{public}@\"", *this);
    int result = env_->accessories->QAPBluetoothDeviceStartBLEUpdates(connectionID_, pairingMethod_, 1, 1);
    if (result != 0) {
        log().error("Failed to send StartBLEUpdates message to accessory \"%{public}@\" (%llu) with result %d", *this,
                    static_cast<unsigned long long>(connectionID_), result);
        failPairing();
        return;
    }
    startExpirationTimer(10);
}

void AccessoryPairingWizard::turnOnBluetooth() {
    if (isOn(centralManager_->state())) {
        log().info("Bluetooth is already powered on - proceeding with pairing process");
        advanceState();
        return;
    }
    log().info("Bluetooth needs to be powered on before proceeding - asking user to toggle power state");
    auto& bundle = vorn::BluetoothBundle::shared();
    auto alert = BTDaemonAlert::alertWithTitle(env_->alerts, bundle.localizedString("POWER_ALERT_TITLE"),
                                               bundle.localizedString("POWER_ALERT_BODY"), bundle.localizedString("CANCEL"),
                                               bundle.localizedString("TURN_ON"));
    if (!presentAlert(alert, Event::PowerAlertAnswered)) failPairing();
}

void AccessoryPairingWizard::determinePairStatus() {
    pairingAgent_ = centralManager_->sharedPairingAgent();
    if (!pairingAgent_) {
        log().error("Failed to find the Skylace pairing agent");
        failPairing();
        return;
    }
    pairingAgent_->setDelegate(std::static_pointer_cast<vorn::BluetoothPairingAgentDelegate>(shared_from_this()));

    const std::vector<BluetoothPeripheral> peers = pairingAgent_->retrievePairedPeers();
    auto pairedPeer = [&](const std::string& identifier) -> std::optional<BluetoothPeripheral> {
        for (const auto& peer : peers) {
            if (peer.identifier().uuidString() == identifier) return peer;
        }
        return std::nullopt;
    };

    vorn::Array kept;
    for (const Value& item : pairedAccessories()) {
        const Dictionary& entry = *item.asDictionary();
        if (pairedPeer(*entry.string(kPairedAccessoryLocalIdentifierKey))) {
            kept.push_back(item);
        } else {
            log().info("Accessory \"%{public}@\" is no longer paired via Skylace",
                       Value(*entry.data(kPairedAccessoryRemoteIdentifierKey)));
        }
    }
    setPairedAccessories(kept);
    log().info("Loaded %lu paired accessories from cache", static_cast<unsigned long>(kept.size()));

    const Dictionary* found = nullptr;
    for (const Value& item : kept) {
        if (item.asDictionary()->data(kPairedAccessoryRemoteIdentifierKey) == accessoryID_) {
            found = item.asDictionary();
            break;
        }
    }

    if (!found) {
        log().info("Could not find local pairing information for accessory \"%{public}@\"", *this);
        if (accessoryType_ == 1) {
            for (const auto& peer : peers) {
                if (centralManager_->peerHasTag(peer.identifier(), kSpecialModel)) {
                    oldPeripheral_ = peer;
                    break;
                }
            }
        }
    } else {
        log().info("Found pairing information for accessory \"%{public}@\"", *this);
        const std::string local = *found->string(kPairedAccessoryLocalIdentifierKey);
        auto localUUID = vorn::UUID::fromString(local);
        if (localUUID && accessoryCookies_.contains(*localUUID)) {
            log().info("Accessory \"%{public}@\" is already paired via Skylace", *this);
            finishPairing();
            return;
        }
        log().info("Accessory \"%{public}@\" is paired locally but no longer has our pairing token (%{public}@)", *this, kMasked);
        oldPeripheral_ = pairedPeer(local);
        if (!oldPeripheral_) log().error("Unable to find paired accessory with identifier \"%{public}@\"", kMasked);
    }
    advanceState();
}

void AccessoryPairingWizard::eraseExistingKeys() {
    if (!oldPeripheral_) {
        log().info("No need to erase existing keys");
        advanceState();
        return;
    }
    if (!eraseOldPeripheralFirst_) {
        // Erasing now would lose a working pairing to a declined or failed
        // attempt; discovery tells whether it is the very peripheral we pair.
        log().info("Keeping existing paired peripheral \"%{public}@\" until the new pairing succeeds", shown(oldPeripheral_));
        advanceState();
        return;
    }
    log().info("Unpairing existing paired peripheral \"%{public}@\"", shown(oldPeripheral_));
    pairingAgent_->unpairPeer(*oldPeripheral_);
    startExpirationTimer(5);
}

void AccessoryPairingWizard::exchangeOOBData() { startExpirationTimer(10); }

void AccessoryPairingWizard::enterPairingMode() {
    log().info("Sending pairing mode 'on' to accessory \"%{public}@\"", *this);
    int powered = isOn(centralManager_->state()) ? 1 : 0;
    int result = env_->accessories->QAPBluetoothDeviceStateUpdate(connectionID_, powered, 3, 1, 0);
    if (result != 0) {
        log().error("Failed to send DeviceStateUpdate message with pairing mode 'on' to accessory \"%{public}@\" (%llu) with result %d",
                    *this, static_cast<unsigned long long>(connectionID_), result);
        failPairing();
        return;
    }
    startExpirationTimer(10);
}

void AccessoryPairingWizard::discoverPeripheral() {
    log().info("Starting LE peripheral discovery, looking for \"%{public}@\"", discoveryName_);
    centralManager_->scanForPeripherals(Dictionary{{vorn::kBluetoothScanOptionPrivilegedDaemon, 1}});
    startExpirationTimer(30);
}

void AccessoryPairingWizard::connectPeripheral() {
    log().info("Connecting LE peripheral \"%{public}@\"", shown(peripheral_));
    if (accessoryType_ == 1) centralManager_->tagPeer(peripheral_->identifier(), kFastConnectionTag);
    centralManager_->connectPeripheral(*peripheral_, {});
    startExpirationTimer(30);
}

void AccessoryPairingWizard::initiatePairing() { startExpirationTimer(30); }

void AccessoryPairingWizard::exchangePasskeyData() {
    vorn::Data data = passkey_ ? passkeyBytes(*passkey_) : vorn::Data{};
    const char* passkeyText = passkey_ ? kMasked : "(null)";
    log().info("Sending passkey %{public}@ to accessory \"%{public}@\"", passkeyText, *this);
    int result = env_->accessories->QAPBluetoothDevicePairingData(connectionID_, data);
    if (result != 0) {
        log().error("Failed to send DevicePairingData message with passkey %{public}@ to accessory \"%{public}@\" (%llu) with result %d",
                    passkeyText, *this, static_cast<unsigned long long>(connectionID_), result);
        failPairing();
        return;
    }
    startExpirationTimer(10);
}

void AccessoryPairingWizard::askUserApproval() {
    log().info("Prompting user to accept pairing to accessory \"%{public}@\"", *this);
    auto& bundle = vorn::BluetoothBundle::shared();
    std::string message = formatWithObjects(bundle.localizedString("JUST_WORKS_MESSAGE"),
                                            {peripheral_ ? peripheral_->name() : std::string(), env_->deviceName()});
    auto alert = BTDaemonAlert::alertWithTitle(env_->alerts, bundle.localizedString("PAIRING_TITLE"), message,
                                               bundle.localizedString("CANCEL"), bundle.localizedString("PAIR"));
    if (!presentAlert(alert, Event::ApprovalAlertAnswered)) failPairing();
}

void AccessoryPairingWizard::acceptPairing() {
    Dictionary data;
    if (pairingMethod_ == Passkey) {
        data.set(vorn::kBluetoothPairingPasskeyKey, passkey_ ? Value(static_cast<std::int64_t>(*passkey_)) : Value());
    } else {
        data.set(vorn::kBluetoothPairingOOBTemporaryKey, Value());
    }
    log().info("Accepting %{public}@ pairing request for peripheral \"%{public}@\"", methodName(), shown(peripheral_));
    pairingAgent_->respondToPairingRequest(*peripheral_, pairingType_, true, data);
}

void AccessoryPairingWizard::sendPairingInfo() {
    const auto& bytes = peripheral_->identifier().bytes();
    vorn::Data token(bytes.begin(), bytes.end());
    log().info("Sending pairing token %{public}@ to accessory \"%{public}@\"", kMasked, *this);
    int result = env_->accessories->QAPBluetoothDevicePairingInfoUpdate(connectionID_, token);
    if (result != 0) {
        log().error("Failed to send DevicePairingInfoUpdate message with pairing token %{public}@ to accessory \"%{public}@\" (%llu) with result %d",
                    kMasked, *this, static_cast<unsigned long long>(connectionID_), result);
        failPairing();
        return;
    }
    startExpirationTimer(10);
}

void AccessoryPairingWizard::storePairingInfo() {
    // Only now, with the user's consent and a working new pairing, does
    // another accessory's stale pairing go.
    if (oldPeripheral_ && *oldPeripheral_ != *peripheral_) {
        log().info("Unpairing existing paired peripheral \"%{public}@\"", shown(oldPeripheral_));
        pairingAgent_->unpairPeer(*oldPeripheral_);
    }
    Dictionary entry = PairedAccessoryStore::entry(peripheral_->identifier(), accessoryID_);
    vorn::Array entries = pairedAccessories();
    const bool known = std::any_of(entries.begin(), entries.end(), [&](const Value& v) {
        return v.asDictionary() && *v.asDictionary() == entry;
    });
    if (!known) entries.emplace_back(entry);
    setPairedAccessories(entries);
    log().info("Storing new paired accessory info %{public}@ into cache", loggableEntry(entry));
    if (accessoryType_ == 1) {
        log().info("Adding tag \"%{public}@\" to peripheral \"%{public}@\"", kSpecialModel, shown(peripheral_));
        centralManager_->tagPeer(peripheral_->identifier(), kSpecialModel);
    }
    advanceState();
}

// ---------------------------------------------------------------------------
// Alerts

bool AccessoryPairingWizard::presentAlert(const std::shared_ptr<BTDaemonAlert>& alert, Event answer) {
    userAlert_ = alert;
    std::weak_ptr<AccessoryPairingWizard> weak = weak_from_this();
    bool shown = alert->presentAlert([weak, answer](const std::shared_ptr<BTDaemonAlert>& answered, unsigned long flags) {
        auto self = weak.lock();
        if (!self) return;
        if (self->userAlert_ == answered) self->userAlert_.reset();
        self->dispatch({.event = answer, .response = flags});
    });
    if (!shown) {
        userAlert_.reset();
        log().error("Failed to show alert for accessory \"%{public}@\"", *this);
        return false;
    }
    // An alert nobody answers must not hold the pairing (and the daemon) for ever.
    startExpirationTimer(static_cast<unsigned long>(env_->userResponseTimeout));
    return true;
}

void AccessoryPairingWizard::dismissUserAlert() {
    if (!userAlert_) return;
    auto alert = std::move(userAlert_);
    alert->cancel();
}

// ---------------------------------------------------------------------------
// Outside events

void AccessoryPairingWizard::handleAccessoryDidUpdateStateNotification(const Dictionary& info) {
    dispatchAccessoryNotification("state update", Event::StateUpdateReceived, info);
}

void AccessoryPairingWizard::handleAccessoryPairInfoNotification(const Dictionary& info) {
    dispatchAccessoryNotification("pair info", Event::PairInfoReceived, info);
}

void AccessoryPairingWizard::handleAccessoryPairDataNotification(const Dictionary& info) {
    dispatchAccessoryNotification("pair data", Event::PairDataReceived, info);
}

// Only the accessory this wizard pairs may move it.
void AccessoryPairingWizard::dispatchAccessoryNotification(const char* kind, Event event, const Dictionary& info) {
    log().info("Received %{public}s notification with data %{public}@", kind, loggable(info));
    auto id = connectionIDOf(info);
    if (id != connectionID_) {
        log().info("Ignoring %{public}s notification from unexpected accessory 0x%llx", kind,
                   static_cast<unsigned long long>(id.value_or(0)));
        return;
    }
    dispatch({.event = event, .info = info});
}

void AccessoryPairingWizard::centralManagerDidUpdateState(vorn::BluetoothCentralManager& central) {
    dispatch({.event = Event::CentralStateUpdated, .centralState = vorn::number(central.state())});
}

void AccessoryPairingWizard::centralManagerDidDiscoverPeripheral(vorn::BluetoothCentralManager&,
                                                                 const BluetoothPeripheral& peripheral,
                                                                 const Dictionary& advertisementData, long) {
    dispatch({.event = Event::PeripheralDiscovered, .info = advertisementData, .peripheral = peripheral});
}

void AccessoryPairingWizard::centralManagerDidConnectPeripheral(vorn::BluetoothCentralManager&,
                                                                const BluetoothPeripheral& peripheral) {
    dispatch({.event = Event::PeripheralConnected, .peripheral = peripheral});
}

void AccessoryPairingWizard::centralManagerDidFailToConnectPeripheral(vorn::BluetoothCentralManager&,
                                                                      const BluetoothPeripheral& peripheral,
                                                                      const std::optional<vorn::Error>& error) {
    dispatch({.event = Event::PeripheralConnectFailed, .peripheral = peripheral, .error = error});
}

void AccessoryPairingWizard::centralManagerDidDisconnectPeripheral(vorn::BluetoothCentralManager&,
                                                                   const BluetoothPeripheral& peripheral,
                                                                   const std::optional<vorn::Error>& error) {
    dispatch({.event = Event::PeripheralDisconnected, .peripheral = peripheral, .error = error});
}

void AccessoryPairingWizard::pairingAgentDidReceivePairingRequest(vorn::BluetoothPairingAgent&,
                                                                  const BluetoothPeripheral& peer, long type,
                                                                  std::optional<std::uint32_t> passkey) {
    dispatch({.event = Event::PairingRequested, .peripheral = peer, .pairingType = type, .passkey = passkey});
}

void AccessoryPairingWizard::pairingAgentDidCompletePairing(vorn::BluetoothPairingAgent&, const BluetoothPeripheral& peer) {
    dispatch({.event = Event::PairingCompleted, .peripheral = peer});
}

void AccessoryPairingWizard::pairingAgentDidFailToPair(vorn::BluetoothPairingAgent&, const BluetoothPeripheral& peer,
                                                       const vorn::Error& error) {
    dispatch({.event = Event::PairingFailed, .peripheral = peer, .error = error});
}

void AccessoryPairingWizard::pairingAgentDidUnpairPeer(vorn::BluetoothPairingAgent&, const BluetoothPeripheral& peer) {
    dispatch({.event = Event::PeerUnpaired, .peripheral = peer});
}
