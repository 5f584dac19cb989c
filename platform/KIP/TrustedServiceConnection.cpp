#include "KIP/TrustedServiceConnection.h"
#include "Foundation/RunLoop.h"

#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "KIP/KIPExportedObject.h"
#include "Log/Log.h"

namespace vorn {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.kip", "Services");
    return logger;
}

Error untrusted(const std::string& service) {
    return Error(kKIPErrorDomain, kKIPErrorConnectionInvalid,
                 {{kLocalizedDescriptionKey, "The service " + service + " is not trusted"}});
}

}  // namespace

std::shared_ptr<TrustedServiceConnection> TrustedServiceConnection::make(std::string serviceName, std::string entitlement) {
    return std::shared_ptr<TrustedServiceConnection>(new TrustedServiceConnection(std::move(serviceName), std::move(entitlement)));
}

TrustedServiceConnection::~TrustedServiceConnection() {
    if (connection_) connection_->invalidate();
}

void TrustedServiceConnection::handleMessage(std::string name, std::function<void(const Dictionary&)> handler) {
    handlers_[std::move(name)] = std::move(handler);
}

void TrustedServiceConnection::checkIn(std::function<void(Expected<Dictionary>)> done) {
    connection_ = KIPConnection::make(serviceName_);
    std::weak_ptr<TrustedServiceConnection> weak = weak_from_this();
    auto exported = KIPExportedObject::make();
    for (const auto& [name, handler] : handlers_) {
        exported->handleMessage(name, [weak, handler](const Dictionary& message) {
            auto self = weak.lock();
            if (self && self->fromTrustedService()) handler(message);
        });
    }
    connection_->setExportedObject(exported);
    connection_->setInterruptionHandler([weak] {
        if (auto self = weak.lock()) self->lose("went away");
    });
    connection_->resume();
    connection_->call("checkIn", {}, [weak, done](Expected<Dictionary> reply) {
        auto self = weak.lock();
        if (!self) return;
        if (!reply) {
            log().error("Cannot check in with %{public}@: %@", self->serviceName_, reply.error());
            if (done) done(reply);
            return;
        }
        if (!self->connection_->boolValueForEntitlement(self->entitlement_)) {
            log().error("Refusing %{public}@ peer (pid %d, %{public}@) without the entitlement %{public}@", self->serviceName_,
                        static_cast<int>(self->connection_->processIdentifier()), self->connection_->executablePath(),
                        self->entitlement_);
            self->connection_->invalidate();
            if (done) done(makeUnexpected(untrusted(self->serviceName_)));
            return;
        }
        self->trusted_ = true;
        if (done) done(reply);
    });
}

bool TrustedServiceConnection::fromTrustedService() const {
    auto current = KIPConnection::current();
    return trusted_ && current && current == connection_ && current->boolValueForEntitlement(entitlement_);
}

void TrustedServiceConnection::lose(const char* why) {
    if (!trusted_ && (!connection_ || connection_->isInvalidated())) return;
    log().error("Lost %{public}@: it %{public}s", serviceName_, why);
    trusted_ = false;
    connection_->invalidate();
    if (lost_) lost_();
}

bool TrustedServiceConnection::send(std::string message, Dictionary arguments) {
    if (!trusted_ || !connection_ || connection_->isInvalidated()) return false;
    std::string service = serviceName_;
    connection_->send(std::move(message), std::move(arguments), [service](const Error& error) {
        log().error("Cannot send to %{public}@: %@", service, error);
    });
    return true;
}

void TrustedServiceConnection::call(std::string operation, Dictionary arguments, std::function<void(Expected<Dictionary>)> reply) {
    if (!trusted_ || !connection_ || connection_->isInvalidated()) {
        Error error = untrusted(serviceName_);
        RunLoop::main().post([reply, error] {
            if (reply) reply(makeUnexpected(error));
        });
        return;
    }
    connection_->call(std::move(operation), std::move(arguments), std::move(reply));
}

}  // namespace vorn
