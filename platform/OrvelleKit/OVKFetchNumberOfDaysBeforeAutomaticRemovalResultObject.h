// Days left before a course that requests unenrollment is removed (a begun day counts whole).
#pragma once

#include "OrvelleKit/OVKResultObject.h"

class OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject,
        (std::int64_t, numberOfDaysBeforeAutomaticRemoval, setNumberOfDaysBeforeAutomaticRemoval))
    explicit OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject(std::int64_t days) : numberOfDaysBeforeAutomaticRemoval_(days) {}
};
OVK_REGISTER_RESULT(OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject)
