#include "PUPCloudConfiguration.h"

#include "PUPCloudConfiguration_Vorn.h"

PUPCloudConfiguration& PUPCloudConfiguration::sharedConfiguration() {
    static PUPCloudConfiguration_Vorn configuration(vorn::MCProfileConnection::sharedConnection());
    return configuration;
}

bool PUPCloudConfiguration::isEphemeralMultiUser() const { return false; }
