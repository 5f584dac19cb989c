#include "SystemAlerts/SystemAlertServer.h"

#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "KIP/KIPReply.h"

namespace vorn {

std::shared_ptr<SystemAlertServer> SystemAlertServer::make(std::shared_ptr<RecordingAlertService> alerts, std::string serviceName) {
    std::shared_ptr<SystemAlertServer> server(new SystemAlertServer());
    server->alerts_ = std::move(alerts);
    server->listener_ = KIPListener::make(std::move(serviceName));
    server->exported_ = KIPExportedObject::make();
    std::weak_ptr<SystemAlertServer> weak = server;
    server->exported_->handle("checkIn", [](const Dictionary&, KIPReply reply) { reply(Dictionary{}); });
    server->exported_->handle("present", [weak](const Dictionary& arguments, KIPReply reply) {
        auto self = weak.lock();
        auto client = KIPConnection::current();
        auto clientHandle = arguments.number("Handle");
        const Dictionary* options = arguments.dictionary("Options");
        if (!self || !client || !clientHandle || !options) {
            reply(makeUnexpected(Error(kSystemAlertErrorDomain, 3, {{kLocalizedDescriptionKey, "Malformed alert"}})));
            return;
        }
        double timeout = 0;
        if (auto t = arguments.real("Timeout")) timeout = *t;
        long long flags = arguments.integer("Flags");
        if (!(timeout >= 0) || flags < 0) {
            reply(makeUnexpected(Error(kSystemAlertErrorDomain, 3, {{kLocalizedDescriptionKey, "Malformed alert"}})));
            return;
        }
        auto handle = self->alerts_->createNotification(*options, timeout, static_cast<std::uint64_t>(flags));
        if (!handle) return reply(makeUnexpected(handle.error()));
        std::weak_ptr<KIPConnection> weakClient = client;
        long long theirs = *clientHandle;
        self->shown_[{client.get(), theirs}] = *handle;
        auto failed = self->alerts_->addResponseSource(*handle, [weak, weakClient, theirs](SystemAlertHandle mine, unsigned long flags) {
            auto self = weak.lock();
            auto c = weakClient.lock();
            if (!self || !c) return;
            self->shown_.erase({c.get(), theirs});
            Dictionary message;
            message.set("Handle", theirs);
            message.set("Flags", static_cast<long long>(flags));
            if (auto typed = self->alerts_->responseDictionary(mine); !typed.empty()) message.set("Response", typed);
            c->send("response", message);
        });
        if (failed) return reply(makeUnexpected(*failed));
        reply(Dictionary{});
    });
    server->exported_->handleMessage("cancel", [weak](const Dictionary& arguments) {
        auto self = weak.lock();
        auto client = KIPConnection::current();
        if (!self || !client) return;
        auto it = self->shown_.find({client.get(), arguments.integer("Handle")});
        if (it == self->shown_.end()) return;
        self->alerts_->cancelNotification(it->second);
        self->alerts_->releaseNotification(it->second);
        self->shown_.erase(it);
    });
    return server;
}

SystemAlertServer::~SystemAlertServer() { listener_->invalidate(); }

std::optional<Error> SystemAlertServer::resume() {
    listener_->setDelegate(weak_from_this());
    return listener_->resume();
}

bool SystemAlertServer::shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& connection) {
    connection->setExportedObject(exported_);
    connection->resume();
    return true;
}

}  // namespace vorn
