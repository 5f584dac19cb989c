// One start of the device's observation, held for as long as the token lives:
// a network (instructor) transport always observes; a local KIP peer only
// when it holds "com.quorvin.pupild.device-property-access". Destroying an
// observing token schedules the matching stop on the main queue.
//
//   auto token = PUPDevicePropertyObservationToken::tokenForTransport(session.transport());   // none: no access
//   auto reading = PUPDevicePropertyObservationToken::make("fetch", true);                    // for an operation's run
#pragma once

#include "Quendle/QNDTransport.h"

#include <memory>
#include <string>

inline constexpr const char* kPUPDevicePropertyAccessEntitlement = "com.quorvin.pupild.device-property-access";

class PUPDevicePropertyObservationToken {
public:
    static std::shared_ptr<PUPDevicePropertyObservationToken> tokenForTransport(const std::shared_ptr<QNDTransport>& transport);
    static std::shared_ptr<PUPDevicePropertyObservationToken> makeForTransport(const std::shared_ptr<QNDTransport>& transport);
    static std::shared_ptr<PUPDevicePropertyObservationToken> make(std::string name, bool hasAccess);
    // Whether a transport's peer may read device properties (network peers always).
    static bool transportHasAccess(const QNDTransport* transport);
    ~PUPDevicePropertyObservationToken();
    PUPDevicePropertyObservationToken(const PUPDevicePropertyObservationToken&) = delete;
    PUPDevicePropertyObservationToken& operator=(const PUPDevicePropertyObservationToken&) = delete;

    bool isObserving() const { return observing_; }
    const std::string& name() const { return name_; }
    std::string description() const;

private:
    PUPDevicePropertyObservationToken(std::string name, bool hasAccess);
    bool observing_ = false;
    std::string name_;
};
