// Would fetch the managed configuration and hand it to the manager; the
// device has no source for it, so it ends at once with OrvelleKit error 112.
#pragma once

#include "OrvelleKit/OVKError.h"

#include "PUPConfigurationManager.h"

#include "Quendle/QNDOperation.h"

#include <memory>


class PUPFetchAndSetManagedConfigurationOperation : public QNDOperation {
public:
    explicit PUPFetchAndSetManagedConfigurationOperation(std::shared_ptr<PUPConfigurationManager> configurationManager)
        : configurationManager_(std::move(configurationManager)) {}
    const std::shared_ptr<PUPConfigurationManager>& configurationManager() const { return configurationManager_; }

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
};
