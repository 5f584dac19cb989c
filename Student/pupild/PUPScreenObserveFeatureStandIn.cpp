// Until screen observation has its own rules, its feature answers as every
// other feature does, under its own name.
#include "PUPScreenObserveFeature.h"

#include "PUPConfigurationManager.h"

#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"

PUPScreenObserveFeature::PUPScreenObserveFeature(std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
                                                 std::shared_ptr<PUPConfigurationManager> configurationManager)
    : PUPFeature(KWFeatureOrvelleScreenObservationAllowed, std::move(enrollmentRecord), std::nullopt,
                 configurationManager ? std::shared_ptr<OVKFeatureDataStoreProtocol>(
                                            configurationManager, &configurationManager->featureDataStore())
                                      : nullptr,
                 configurationManager ? &configurationManager->cloudConfiguration() : nullptr),
      configurationManager_(std::move(configurationManager)) {}
