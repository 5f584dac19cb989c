// The profile pipeline the daemon creates at start-up: it can queue a fetch
// of the managed configuration, which nothing asks for.
//
//   auto pipeline = std::make_shared<PUPProfileConfigurationPipeline>(manager);
//   pipeline->fetchAndSetManagedConfiguration();   // ends with OrvelleKit error 112
#pragma once

#include "PUPConfigurationManager.h"

#include "Quendle/QNDOperationQueue.h"

#include <cstdint>
#include <memory>

class PUPProfileConfigurationPipeline {
public:
    explicit PUPProfileConfigurationPipeline(std::shared_ptr<PUPConfigurationManager> configurationManager);
    ~PUPProfileConfigurationPipeline();

    const std::shared_ptr<PUPConfigurationManager>& configurationManager() const { return configurationManager_; }
    const std::shared_ptr<QNDOperationQueue>& configurationQueue() const { return mConfigurationQueue; }
    void fetchAndSetManagedConfiguration();

private:
    std::shared_ptr<QNDOperationQueue> mConfigurationQueue;
    [[maybe_unused]] std::int32_t mConfigurationDidChangeObserver = -1;  // no system-notification registration
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
};
