#include "PUPProfileConfigurationPipeline.h"

#include "PUPFetchAndSetManagedConfigurationOperation.h"

PUPProfileConfigurationPipeline::PUPProfileConfigurationPipeline(std::shared_ptr<PUPConfigurationManager> configurationManager)
    : mConfigurationQueue(std::make_shared<QNDOperationQueue>("com.quorvin.pupild.profile-configuration")),
      configurationManager_(std::move(configurationManager)) {}

// Nothing registers for system notices, so the token stays -1 and there is nothing to cancel.
PUPProfileConfigurationPipeline::~PUPProfileConfigurationPipeline() = default;

void PUPProfileConfigurationPipeline::fetchAndSetManagedConfiguration() {
    mConfigurationQueue->addOperation(std::make_shared<PUPFetchAndSetManagedConfigurationOperation>(configurationManager_));
}
