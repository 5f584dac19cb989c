// Serves RKMDevicePropertyNotificationSubscriptionRequest: it runs until
// cancelled (then Quendle error 404, once), and while it runs the daemon
// counts its keys in the session's subscriptions and pushes their changes.
// It holds an observation token while it runs, so the values it stands for
// are live even when its session alone would not keep the device observing.
#pragma once

#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperation.h"

#include <string>
#include <vector>

class PUPDevicePropertyNotificationSubscriptionOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    std::vector<std::string> propertyKeys() const;
    void cancel() override;
    void cancelIfNeeded();

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void operationWillFinish() override;

private:
    std::shared_ptr<PUPDevicePropertyObservationToken> observation_;
};
