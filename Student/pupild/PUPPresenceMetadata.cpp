#include "PUPPresenceMetadata.h"

#include <cstdio>

std::string PUPPresenceMetadata::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<PUPPresenceMetadata: " + std::string(address) + " { courseIdentifier = " + courseIdentifier_.stringValue() +
           ", firstSeenDate = " + firstSeenDate_.description() + " }>";
}
