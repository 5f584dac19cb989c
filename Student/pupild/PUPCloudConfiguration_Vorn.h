// The platform's cloud configuration behind PUPCloudConfiguration: supervision
// follows the managed-configuration profile connection, refreshed at creation
// and at every cloud-configuration change (moved to the main thread first).
//
//   PUPCloudConfiguration_Vorn cloud(vorn::MCProfileConnection::sharedConnection());
//   cloud.cloudConfigurationDidChange();   // re-reads supervision
#pragma once

#include "PUPCloudConfiguration.h"

#include "Foundation/NotificationCenter.h"
#include "ManagedConfiguration/MCProfileConnection.h"

#include <memory>

class PUPCloudConfiguration_Vorn : public PUPCloudConfiguration {
public:
    explicit PUPCloudConfiguration_Vorn(vorn::MCProfileConnection& connection);
    ~PUPCloudConfiguration_Vorn() override;

    vorn::MCProfileConnection& connection() const { return connection_; }
    void cloudConfigurationDidChange();
    bool isEphemeralMultiUser() const override;

private:
    vorn::MCProfileConnection& connection_;
    vorn::NotificationCenter::ObserverToken observer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
