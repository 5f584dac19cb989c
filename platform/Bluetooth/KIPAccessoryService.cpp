#include "Bluetooth/KIPAccessoryService.h"

#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "KIP/KIPExportedObject.h"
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

KIPAccessoryService::~KIPAccessoryService() {
    if (connection_) connection_->invalidate();
}

void KIPAccessoryService::checkIn(std::function<void(std::optional<Error>)> done) {
    connection_ = KIPConnection::make(serviceName_);
    std::weak_ptr<KIPAccessoryService> weak = weak_from_this();
    auto exported = KIPExportedObject::make();
    exported->handleMessage("notification", [weak](const Dictionary& message) {
        auto self = weak.lock();
        if (!self || !self->fromTrustedService()) return;
        auto name = message.string("Name");
        const Dictionary* info = message.dictionary("Info");
        if (!name || !info) {
            log().error("Ignoring malformed notification from the accessory service");
            return;
        }
        self->deliver(*name, *info);
    });
    exported->handleMessage("accessories", [weak](const Dictionary& snapshot) {
        auto self = weak.lock();
        if (self && self->fromTrustedService()) self->takeAccessories(snapshot);
    });
    exported->handleMessage("result", [weak](const Dictionary& result) {
        auto self = weak.lock();
        if (!self || !self->fromTrustedService()) return;
        if (result.integer("Result") != 0) {
            log().error("Accessory service call %{public}@ for accessory 0x%llx failed with result %lld",
                        result.string("Operation").value_or("?"),
                        static_cast<unsigned long long>(result.integer("ConnectionID")),
                        static_cast<long long>(result.integer("Result")));
        }
    });
    connection_->setExportedObject(exported);
    // A service that went away is not followed to whoever takes its name next:
    // the pairing messages carry our pairing token.
    connection_->setInterruptionHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        log().error("Lost the accessory service");
        self->trusted_ = false;
        self->connection_->invalidate();
    });
    connection_->resume();
    connection_->call("checkIn", {}, [weak, done](Expected<Dictionary> reply) {
        auto self = weak.lock();
        if (!self) return;
        if (!reply) {
            log().error("Cannot check in with the accessory service: %@", reply.error());
            if (done) done(reply.error());
            return;
        }
        // Only the real accessory service may speak for the accessories.
        if (!self->connection_->boolValueForEntitlement(kQAPAccessoryServiceEntitlement)) {
            log().error("Refusing accessory service peer (pid %d, %{public}@) without the service entitlement",
                        static_cast<int>(self->connection_->processIdentifier()), self->connection_->executablePath());
            self->connection_->invalidate();
            if (done) done(Error(kKIPErrorDomain, 2, {{kLocalizedDescriptionKey, "The accessory service is not trusted"}}));
            return;
        }
        self->trusted_ = true;
        self->takeAccessories(*reply);
        if (done) done(std::nullopt);
    });
}

bool KIPAccessoryService::fromTrustedService() const {
    auto current = KIPConnection::current();
    return trusted_ && current && current == connection_ &&
           current->boolValueForEntitlement(kQAPAccessoryServiceEntitlement);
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
    if (!trusted_ || !connection_ || connection_->isInvalidated()) return 1;
    arguments.set("Operation", operation);
    connection_->send("request", std::move(arguments), [operation](const Error& error) {
        log().error("Cannot send %{public}@ to the accessory service: %@", operation, error);
    });
    return 0;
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
