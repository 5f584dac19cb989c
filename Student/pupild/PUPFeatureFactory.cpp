#include "PUPFeatureFactory.h"

#include "PUPConfigurationManager.h"
#include "PUPFeature.h"
#include "PUPScreenObserveFeature.h"

#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"

std::shared_ptr<PUPFeatureProtocol> PUPFeatureFactory::featureForOVKFeature(
    const std::string& feature, std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
    const std::shared_ptr<PUPConfigurationManager>& configurationManager) {
    if (feature == KWFeatureOrvelleScreenObservationAllowed)
        return std::make_shared<PUPScreenObserveFeature>(std::move(enrollmentRecord), configurationManager);
    std::optional<std::string> forceKey;
    if (feature == KWFeatureOrvelleLockDeviceAllowed) forceKey = KWFeatureOrvelleUnpromptedAppAndDeviceLockForced;
    std::shared_ptr<OVKFeatureDataStoreProtocol> store;
    PUPCloudConfiguration* cloud = nullptr;
    if (configurationManager) {
        store = std::shared_ptr<OVKFeatureDataStoreProtocol>(configurationManager, &configurationManager->featureDataStore());
        cloud = &configurationManager->cloudConfiguration();
    }
    return std::make_shared<PUPFeature>(feature, std::move(enrollmentRecord), std::move(forceKey), std::move(store), cloud);
}
