// Which certificate refresh is which: a school-roster course and the address
// of the teacher's device that the class session came from.
//
//   PUPRSVCertificateRefreshIdentifier identifier(sessionIdentifier);   // its course and leader IP
//   identifier.description();   // "<PUPRSVCertificateRefreshIdentifier: 0x… { courseIdentifier = …, targetIPAddress = … }>"
#pragma once

#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include <compare>
#include <string>

class PUPRSVCertificateRefreshIdentifier {
public:
    explicit PUPRSVCertificateRefreshIdentifier(const RKMControlSessionIdentifier& sessionIdentifier)
        : courseIdentifier_(sessionIdentifier.groupIdentifier()), targetIPAddress_(sessionIdentifier.leaderIP()) {}
    PUPRSVCertificateRefreshIdentifier(RKMControlGroupIdentifier courseIdentifier, std::string ipAddress)
        : courseIdentifier_(std::move(courseIdentifier)), targetIPAddress_(std::move(ipAddress)) {}

    const RKMControlGroupIdentifier& courseIdentifier() const { return courseIdentifier_; }
    const std::string& targetIPAddress() const { return targetIPAddress_; }
    std::string description() const;

    friend bool operator==(const PUPRSVCertificateRefreshIdentifier&, const PUPRSVCertificateRefreshIdentifier&) = default;
    friend auto operator<=>(const PUPRSVCertificateRefreshIdentifier& a, const PUPRSVCertificateRefreshIdentifier& b) {
        if (auto c = a.courseIdentifier_ <=> b.courseIdentifier_; c != 0) return c;
        return a.targetIPAddress_ <=> b.targetIPAddress_;
    }

private:
    RKMControlGroupIdentifier courseIdentifier_;
    std::string targetIPAddress_;
};
