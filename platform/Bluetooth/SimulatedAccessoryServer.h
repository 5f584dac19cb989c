// A simulated accessory service offered over KIP: it serves the accessories
// of a SimulatedAccessoryService to every client that checks in, carries out
// the clients' pairing calls on it and sends its notifications to them.
//
//   auto server = SimulatedAccessoryServer::make(accessories);
//   if (auto error = server->resume()) ...;
//   accessories->attach(script); server->accessoriesChanged();
//
// Clients trust it only when its executable holds the accessory-service
// entitlement. Main thread only.
#pragma once

#include "Bluetooth/KIPAccessoryService.h"
#include "Bluetooth/SimulatedAccessoryService.h"
#include "KIP/KIPListener.h"

#include <memory>
#include <set>
#include <vector>

namespace vorn {

class SimulatedAccessoryServer : public KIPListenerDelegate, public std::enable_shared_from_this<SimulatedAccessoryServer> {
public:
    static std::shared_ptr<SimulatedAccessoryServer> make(std::shared_ptr<SimulatedAccessoryService> accessories,
                                                          std::string serviceName = kQAPAccessoryServiceName);
    ~SimulatedAccessoryServer() override;

    std::optional<Error> resume();
    // Sends the accessory list again to every client (after attach or detach).
    void accessoriesChanged();
    std::size_t clientCount() const;

    bool shouldAcceptNewConnection(KIPListener& listener, const std::shared_ptr<KIPConnection>& connection) override;

private:
    SimulatedAccessoryServer() = default;
    Dictionary snapshot();
    void perform(const Dictionary& request);
    void broadcast(const std::string& message, const Dictionary& arguments);

    std::shared_ptr<SimulatedAccessoryService> accessories_;
    std::shared_ptr<KIPListener> listener_;
    std::shared_ptr<KIPExportedObject> exported_;
    std::vector<std::weak_ptr<KIPConnection>> clients_;
    std::vector<std::uint64_t> observers_;
};

}  // namespace vorn
