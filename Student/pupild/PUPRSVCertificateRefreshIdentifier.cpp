#include "PUPRSVCertificateRefreshIdentifier.h"

#include <cstdio>

std::string PUPRSVCertificateRefreshIdentifier::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<PUPRSVCertificateRefreshIdentifier: " + std::string(address) + " { courseIdentifier = " + courseIdentifier_.stringValue() +
           ", targetIPAddress = " + targetIPAddress_ + " }>";
}
