// When a course in range was first seen (its first in-range report since it was last out of range).
#pragma once

#include "Foundation/Date.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <string>

class PUPPresenceMetadata {
public:
    PUPPresenceMetadata(RKMControlGroupIdentifier courseIdentifier, vorn::Date firstSeenDate)
        : courseIdentifier_(std::move(courseIdentifier)), firstSeenDate_(firstSeenDate) {}
    const RKMControlGroupIdentifier& courseIdentifier() const { return courseIdentifier_; }
    vorn::Date firstSeenDate() const { return firstSeenDate_; }
    // "<PUPPresenceMetadata: 0x… { courseIdentifier = …, firstSeenDate = … }>"
    std::string description() const;

private:
    RKMControlGroupIdentifier courseIdentifier_;
    vorn::Date firstSeenDate_;
};
