// Stores teachers' certificates in the school roster, for the teacher of a
// course that a messaging account names. Stateless.
//
//   auto stored = PUPRSVRosterCertificateIngestor::ingestCertificateDatas(datas, *provider, "teacher@school.example", course);
//
// Errors (OrvelleKit): 12 the course is not in the roster {kOVKItemNameErrorKey: its
// identifier, or "<nil>"}; 104 no trusted user of the course has the account; 11
// bytes that are not a certificate (nothing is stored); 2 {"certificates"} an
// empty list; else the roster provider's own error.
#pragma once

#include "Foundation/Error.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKRSVRosterProviding.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PUPRSVRosterCertificateIngestor {
public:
    static vorn::Expected<void> ingestCertificateDatas(const std::vector<vorn::Data>& certificateDatas,
                                                       OVKRSVRosterProviding& rosterProvider,
                                                       const std::string& instructorQuorvinID,
                                                       const std::optional<RKMControlGroupIdentifier>& courseIdentifier);
    static vorn::Expected<std::string> instructorIdentifierForQuorvinID(const std::string& quorvinID,
                                                                        const std::optional<RKMControlGroupIdentifier>& courseIdentifier,
                                                                        OVKRSVRosterProviding& rosterProvider);
    // The first trusted user, in the course's order, with the account.
    static vorn::Expected<std::string> identifierOfInstructorWithQuorvinID(const std::string& quorvinID, const OVKRSVCourse& course);
    static vorn::Expected<std::vector<std::shared_ptr<OVKCertificate>>> certificatesWithDatas(const std::vector<vorn::Data>& datas);
    static vorn::Expected<void> ingestCertificates(const std::vector<std::shared_ptr<OVKCertificate>>& certificates,
                                                   OVKRSVRosterProviding& rosterProvider, const std::string& trustedUserIdentifier);
};
