#include "Bluetooth/KIPAccessoryService.h"

#include "KIP/TrustedServiceConnection.h"
#include "Log/Log.h"

namespace vorn {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.bluetooth", "AccessoryService");
    return logger;
}

Value connectionValue(std::uint64_t id) { return Value(static_cast<std::int64_t>(id)); }

}  // namespace

std::shared_ptr<KIPAccessoryService> KIPAccessoryService::make(std::string serviceName) {
    return std::shared_ptr<KIPAccessoryService>(new KIPAccessoryService(std::move(serviceName)));
}

KIPAccessoryService::~KIPAccessoryService() = default;

bool KIPAccessoryService::isTrusted() const { return link_ && link_->isTrusted(); }

void KIPAccessoryService::checkIn(std::function<void(std::optional<Error>)> done) {
    link_ = TrustedServiceConnection::make(serviceName_, kQAPAccessoryServiceEntitlement);
    std::weak_ptr<KIPAccessoryService> weak = weak_from_this();
    link_->handleMessage("notification", [weak](const Dictionary& message) {
        auto self = weak.lock();
        if (!self) return;
        auto name = message.string("Name");
        const Dictionary* info = message.dictionary("Info");
        if (!name || !info) {
            log().error("Ignoring malformed notification from the accessory service");
            return;
        }
        self->deliver(*name, *info);
    });
    link_->handleMessage("accessories", [weak](const Dictionary& snapshot) {
        if (auto self = weak.lock()) self->takeAccessories(snapshot);
    });
    link_->handleMessage("result", [](const Dictionary& result) {
        if (result.integer("Result") == 0) return;
        log().error("Accessory service call %{public}@ for accessory 0x%llx failed with result %lld",
                    result.string("Operation").value_or("?"), static_cast<unsigned long long>(result.integer("ConnectionID")),
                    static_cast<long long>(result.integer("Result")));
    });
    link_->checkIn([weak, done](Expected<Dictionary> reply) {
        auto self = weak.lock();
        if (!self) return;
        if (reply) self->takeAccessories(*reply);
        if (done) done(reply ? std::nullopt : std::optional<Error>(reply.error()));
    });
}

void KIPAccessoryService::takeAccessories(const Dictionary& snapshot) {
    accessories_.clear();
    infos_.clear();
    const Array* list = snapshot.array("Accessories");
    if (!list) return;
    for (const Value& item : *list) {
        const Dictionary* entry = item.asDictionary();
        const Dictionary* info = entry ? entry->dictionary("Info") : nullptr;
        auto id = entry ? entry->number(QAPAppConnectionIDKey) : std::nullopt;
        if (!entry || !id) continue;
        accessories_.push_back(Dictionary{{QAPAppBTPairingIsSupported, entry->boolValue(QAPAppBTPairingIsSupported)},
                                          {QAPAppConnectionIDKey, *id}});
        if (info) infos_[static_cast<std::uint64_t>(*id)] = *info;
    }
}

int KIPAccessoryService::request(const std::string& operation, Dictionary arguments) {
    arguments.set("Operation", operation);
    return link_ && link_->send("request", std::move(arguments)) ? 0 : 1;
}

int KIPAccessoryService::QAPAppRegisterClient(int client) { return request("QAPAppRegisterClient", {{"Client", client}}); }

Array KIPAccessoryService::QAPAppConnectedAccessories() { return accessories_; }

std::optional<Dictionary> KIPAccessoryService::QAPBluetoothDeviceAllocAccessoryPairingInfo(std::uint64_t id) {
    auto it = infos_.find(id);
    if (it == infos_.end()) return std::nullopt;
    return it->second;
}

int KIPAccessoryService::QAPBluetoothDeviceStartBLEUpdates(std::uint64_t id, int method, int stateUpdates, int pairingUpdates) {
    return request("QAPBluetoothDeviceStartBLEUpdates",
                   {{"ConnectionID", connectionValue(id)}, {"Arguments", Array{method, stateUpdates, pairingUpdates}}});
}

int KIPAccessoryService::QAPBluetoothDeviceStopBLEUpdates(std::uint64_t id) {
    return request("QAPBluetoothDeviceStopBLEUpdates", {{"ConnectionID", connectionValue(id)}});
}

int KIPAccessoryService::QAPBluetoothDeviceStateUpdate(std::uint64_t id, int powered, int mask, int mode, int state) {
    return request("QAPBluetoothDeviceStateUpdate",
                   {{"ConnectionID", connectionValue(id)}, {"Arguments", Array{powered, mask, mode, state}}});
}

int KIPAccessoryService::QAPBluetoothDevicePairingData(std::uint64_t id, const Data& data) {
    return request("QAPBluetoothDevicePairingData", {{"ConnectionID", connectionValue(id)}, {"Data", data}});
}

int KIPAccessoryService::QAPBluetoothDevicePairingInfoUpdate(std::uint64_t id, const Data& token) {
    return request("QAPBluetoothDevicePairingInfoUpdate", {{"ConnectionID", connectionValue(id)}, {"Data", token}});
}

}  // namespace vorn
