#include "Bluetooth/SimulatedAccessoryServer.h"

#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "KIP/KIPReply.h"
#include "Log/Log.h"

namespace vorn {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.bluetooth", "AccessoryServer");
    return logger;
}

int argument(const Dictionary& request, std::size_t index) {
    const Array* list = request.array("Arguments");
    if (!list || index >= list->size()) return 0;
    return static_cast<int>((*list)[index].integerValue());
}

}  // namespace

std::shared_ptr<SimulatedAccessoryServer> SimulatedAccessoryServer::make(std::shared_ptr<SimulatedAccessoryService> accessories,
                                                                         std::string serviceName) {
    std::shared_ptr<SimulatedAccessoryServer> server(new SimulatedAccessoryServer());
    server->accessories_ = std::move(accessories);
    server->listener_ = KIPListener::make(std::move(serviceName));
    server->exported_ = KIPExportedObject::make();
    std::weak_ptr<SimulatedAccessoryServer> weak = server;
    server->exported_->handle("checkIn", [weak](const Dictionary&, KIPReply reply) {
        auto self = weak.lock();
        if (!self) return reply(makeUnexpected(Error(kKIPErrorDomain, 2)));
        reply(self->snapshot());
    });
    server->exported_->handleMessage("request", [weak](const Dictionary& request) {
        if (auto self = weak.lock()) self->perform(request);
    });
    for (const char* name : {QAPAppBTPairingDidDisconnectKey, QAPAppBTPairingDidUpdateStateKey,
                             QAPAppBTPairingDidSendPairInfoKey, QAPAppBTPairingDidSendPairDataKey}) {
        server->observers_.push_back(server->accessories_->addObserver(name, [weak](const std::string& n, const Dictionary& info) {
            auto self = weak.lock();
            if (!self) return;
            Dictionary message;
            message.set("Name", n);
            message.set("Info", info);
            self->broadcast("notification", message);
        }));
    }
    server->accessories_->startNotificationDelivery();
    return server;
}

SimulatedAccessoryServer::~SimulatedAccessoryServer() {
    for (auto token : observers_) accessories_->removeObserver(token);
    accessories_->stopNotificationDelivery();
    listener_->invalidate();
    for (auto& weak : clients_) {
        if (auto c = weak.lock()) c->invalidate();
    }
}

std::optional<Error> SimulatedAccessoryServer::resume() {
    listener_->setDelegate(weak_from_this());
    return listener_->resume();
}

bool SimulatedAccessoryServer::shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& connection) {
    connection->setExportedObject(exported_);
    connection->resume();
    std::erase_if(clients_, [](const auto& w) { return w.expired(); });
    clients_.push_back(connection);
    return true;
}

std::size_t SimulatedAccessoryServer::clientCount() const {
    std::size_t n = 0;
    for (const auto& weak : clients_) {
        if (auto c = weak.lock(); c && !c->isInvalidated()) ++n;
    }
    return n;
}

Dictionary SimulatedAccessoryServer::snapshot() {
    Array list;
    for (const Value& item : accessories_->QAPAppConnectedAccessories()) {
        Dictionary entry = *item.asDictionary();
        auto id = static_cast<std::uint64_t>(entry.integer(QAPAppConnectionIDKey));
        if (auto info = accessories_->QAPBluetoothDeviceAllocAccessoryPairingInfo(id)) entry.set("Info", *info);
        list.emplace_back(std::move(entry));
    }
    Dictionary out;
    out.set("Accessories", Value(std::move(list)));
    return out;
}

void SimulatedAccessoryServer::accessoriesChanged() { broadcast("accessories", snapshot()); }

void SimulatedAccessoryServer::perform(const Dictionary& request) {
    std::string operation = request.string("Operation").value_or("");
    auto id = static_cast<std::uint64_t>(request.integer("ConnectionID"));
    Data data = request.data("Data").value_or(Data{});
    int result = 0;
    if (operation == "QAPAppRegisterClient") {
        result = accessories_->QAPAppRegisterClient(static_cast<int>(request.integer("Client")));
    } else if (operation == "QAPBluetoothDeviceStartBLEUpdates") {
        result = accessories_->QAPBluetoothDeviceStartBLEUpdates(id, argument(request, 0), argument(request, 1), argument(request, 2));
    } else if (operation == "QAPBluetoothDeviceStopBLEUpdates") {
        result = accessories_->QAPBluetoothDeviceStopBLEUpdates(id);
    } else if (operation == "QAPBluetoothDeviceStateUpdate") {
        result = accessories_->QAPBluetoothDeviceStateUpdate(id, argument(request, 0), argument(request, 1), argument(request, 2),
                                                             argument(request, 3));
    } else if (operation == "QAPBluetoothDevicePairingData") {
        result = accessories_->QAPBluetoothDevicePairingData(id, data);
    } else if (operation == "QAPBluetoothDevicePairingInfoUpdate") {
        result = accessories_->QAPBluetoothDevicePairingInfoUpdate(id, data);
    } else {
        log().error("Unknown request %{public}@", operation);
        result = 3;
    }
    if (auto current = KIPConnection::current()) {
        Dictionary answer;
        answer.set("Operation", operation);
        answer.set("ConnectionID", static_cast<long long>(id));
        answer.set("Result", result);
        current->send("result", answer);
    }
}

void SimulatedAccessoryServer::broadcast(const std::string& message, const Dictionary& arguments) {
    std::erase_if(clients_, [](const auto& w) { return w.expired(); });
    for (auto& weak : clients_) {
        if (auto c = weak.lock(); c && !c->isInvalidated()) c->send(message, arguments);
    }
}

}  // namespace vorn
