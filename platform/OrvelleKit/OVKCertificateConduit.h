// Fetches the certificates of another party of a school-roster course (a
// teacher, for the student) over the messaging service.
//
//   auto operation = conduit->operationToFetchCertificate(teacher, student, "192.0.2.7", course,
//                                                          OVKCertificateExchangeRoleStudent,
//                                                          OVKCertificateExchangeRoleInstructor, certificate, 60.0);
//   operation->addTarget(weak_from_this(), [](QNDOperation& op) { ... }, QNDOperationEventFinished);
//   ovk_backgroundQueue().addOperation(operation);
//
// The operation is not started; it ends with an OVKFetchCertificatesResultObject
// (the destination's certificates, DER) or an error. Main thread only.
#pragma once

#include "OrvelleKit/OVKResultObject.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include "Quendle/QNDOperation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVKFetchCertificatesResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchCertificatesResultObject, (std::vector<vorn::Data>, certificateDatas, setCertificateDatas))
    explicit OVKFetchCertificatesResultObject(std::vector<vorn::Data> datas) : certificateDatas_(std::move(datas)) {}
};

class OVKCertificateConduit {
public:
    virtual ~OVKCertificateConduit() = default;
    virtual std::shared_ptr<QNDOperation> operationToFetchCertificate(
        const std::string& destinationQuorvinID, const std::string& sourceQuorvinID,
        const std::string& destinationDeviceIdentifier, const RKMControlGroupIdentifier& controlGroupIdentifier,
        std::int64_t sourceRole, std::int64_t destinationRole, const std::optional<vorn::Data>& requesterCertificate,
        double timeout) = 0;
};
