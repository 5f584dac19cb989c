// The system alert service reached over KIP: alerts are shown by the service
// "com.quorvin.systemalertd" and the user's answer comes back to the response
// source on the main run loop. Answers are taken only from a service whose
// executable holds "com.quorvin.systemalert.service": a user's consent must
// come from the real alert service.
//
//   auto alerts = KIPSystemAlertService::make();
//   alerts->checkIn([](std::optional<Error>) { ... });
//
// An alert the service cannot show, or a service that is gone or not trusted,
// answers with kSystemAlertCancelResponse, so nobody waits for it. Main thread only.
#pragma once

#include "SystemAlerts/SystemAlertService.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class TrustedServiceConnection;

inline constexpr const char* kSystemAlertServiceName = "com.quorvin.systemalertd";
inline constexpr const char* kSystemAlertServiceEntitlement = "com.quorvin.systemalert.service";

class KIPSystemAlertService : public SystemAlertService, public std::enable_shared_from_this<KIPSystemAlertService> {
public:
    static std::shared_ptr<KIPSystemAlertService> make(std::string serviceName = kSystemAlertServiceName);
    ~KIPSystemAlertService() override;

    void checkIn(std::function<void(std::optional<Error>)> done);
    bool isTrusted() const;

    using SystemAlertService::createNotification;
    Expected<SystemAlertHandle> createNotification(const Dictionary& options, double timeout, std::uint64_t flags) override;
    std::optional<Error> addResponseSource(SystemAlertHandle handle, ResponseCallback callback) override;
    void cancelNotification(SystemAlertHandle handle) override;
    void releaseNotification(SystemAlertHandle handle) override;
    Dictionary responseDictionary(SystemAlertHandle handle) const override;

private:
    explicit KIPSystemAlertService(std::string serviceName) : serviceName_(std::move(serviceName)) {}
    void answer(SystemAlertHandle handle, unsigned long flags, Dictionary typed = {});

    std::string serviceName_;
    std::shared_ptr<TrustedServiceConnection> link_;
    SystemAlertHandle next_ = 1;
    struct Pending {
        ResponseCallback callback;
        std::optional<unsigned long> early;  // an answer that came before the source
        Dictionary earlyTyped;
    };
    std::map<SystemAlertHandle, Pending> alerts_;
    std::map<SystemAlertHandle, Dictionary> answered_;  // what was typed, until the alert is released
};

}  // namespace vorn
