#include "PUPDevicePropertyObservationToken.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"

#include "Foundation/DispatchQueue.h"
#include "Quendle/QNDKIPTransport.h"

#include <cstdio>

bool PUPDevicePropertyObservationToken::transportHasAccess(const QNDTransport* transport) {
    if (const auto* kip = dynamic_cast<const QNDKIPTransport*>(transport)) {
        auto value = kip->connection()->valueForEntitlement(kPUPDevicePropertyAccessEntitlement);
        return value && value->asBool() && *value->asBool();
    }
    return transport != nullptr;
}

std::shared_ptr<PUPDevicePropertyObservationToken> PUPDevicePropertyObservationToken::makeForTransport(
    const std::shared_ptr<QNDTransport>& transport) {
    if (auto* kip = dynamic_cast<QNDKIPTransport*>(transport.get()))
        return make("pid " + std::to_string(kip->peerProcessIdentifier()), transportHasAccess(kip));
    return make("non-KIP transport", true);
}

std::shared_ptr<PUPDevicePropertyObservationToken> PUPDevicePropertyObservationToken::tokenForTransport(
    const std::shared_ptr<QNDTransport>& transport) {
    auto token = makeForTransport(transport);
    return token->isObserving() ? token : nullptr;
}

std::shared_ptr<PUPDevicePropertyObservationToken> PUPDevicePropertyObservationToken::make(std::string name, bool hasAccess) {
    return std::shared_ptr<PUPDevicePropertyObservationToken>(new PUPDevicePropertyObservationToken(std::move(name), hasAccess));
}

PUPDevicePropertyObservationToken::PUPDevicePropertyObservationToken(std::string name, bool hasAccess)
    : observing_(hasAccess), name_(std::move(name)) {
    if (observing_) PUPDevice::currentDevice()->startObservingChanges();
}

PUPDevicePropertyObservationToken::~PUPDevicePropertyObservationToken() {
    // Never in place: a token may go on any thread, and the stop belongs to the main thread.
    if (observing_) vorn::DispatchQueue::main().async([] { PUPDevice::currentDevice()->stopObservingChanges(); });
}

std::string PUPDevicePropertyObservationToken::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<PUPDevicePropertyObservationToken: ") + address + " { name = " + name_ +
           ", observing = " + (observing_ ? "YES" : "NO") + " }>";
}
