// Picks the feature object for a feature name: the lock-device feature with
// its force key, the screen-observation feature, or a plain feature. The
// feature reads the manager's feature data store and cloud configuration.
//
//   auto feature = PUPFeatureFactory::featureForOVKFeature(name, record, context->configurationManager());
#pragma once

#include "PUPFeatureProtocol.h"

#include <memory>
#include <string>

class PUPConfigurationManager;
class PUPControlGroupEnrollmentRecord;

class PUPFeatureFactory {
public:
    static std::shared_ptr<PUPFeatureProtocol> featureForOVKFeature(
        const std::string& feature, std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
        const std::shared_ptr<PUPConfigurationManager>& configurationManager);
};
