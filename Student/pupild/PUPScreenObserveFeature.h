// The screen-observation feature, which answers from the managed
// configuration as well as from the student's setting.
#pragma once

#include "PUPFeature.h"

class PUPConfigurationManager;

class PUPScreenObserveFeature : public PUPFeature {
public:
    PUPScreenObserveFeature(std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
                            std::shared_ptr<PUPConfigurationManager> configurationManager);

private:
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
};
