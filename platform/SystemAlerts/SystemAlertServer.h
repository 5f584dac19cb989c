// A system alert service offered over KIP: it shows each client's alerts on a
// RecordingAlertService (whose automatic responder, if set, presses a button)
// and sends the answers back to the client that asked.
//
//   auto alerts = std::make_shared<RecordingAlertService>();
//   alerts->setAutomaticResponse(kSystemAlertAlternateResponse);
//   auto server = SystemAlertServer::make(alerts);
//   server->resume();
//
// Clients trust it only when its executable holds the service entitlement. Main thread only.
#pragma once

#include "SystemAlerts/KIPSystemAlertService.h"
#include "SystemAlerts/RecordingAlertService.h"
#include "KIP/KIPListener.h"

#include <map>
#include <memory>

namespace vorn {

class SystemAlertServer : public KIPListenerDelegate, public std::enable_shared_from_this<SystemAlertServer> {
public:
    static std::shared_ptr<SystemAlertServer> make(std::shared_ptr<RecordingAlertService> alerts,
                                                   std::string serviceName = kSystemAlertServiceName);
    ~SystemAlertServer() override;
    std::optional<Error> resume();
    bool shouldAcceptNewConnection(KIPListener& listener, const std::shared_ptr<KIPConnection>& connection) override;

private:
    SystemAlertServer() = default;
    std::shared_ptr<RecordingAlertService> alerts_;
    std::shared_ptr<KIPListener> listener_;
    std::shared_ptr<KIPExportedObject> exported_;
    // (client connection, client's handle) -> our handle
    std::map<std::pair<const KIPConnection*, long long>, SystemAlertHandle> shown_;
};

}  // namespace vorn
