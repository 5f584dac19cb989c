// One certificate refresh of a school-roster course for a teacher's address:
// follows the course's teacher accounts and runs a fetch over the current set
// (a new fetch whenever the set changes), then stores the certificates that
// came back in the roster. Errors: OrvelleKit 12 the course is not in the
// roster, 35 no teacher has an account, the fetch's or the ingestion's error,
// Quendle 404 when cancelled.
//
//   auto refresh = std::make_shared<PUPRefreshRSVCertificatesOperation>(course, "192.0.2.7", rosterProvider, conduit);
//   queue.addOperation(refresh);
//
// Runs and ends on the main thread; cancel() may come from any thread.
#pragma once

#include "PUPFetchRSVCertificatesOperation.h"
#include "PUPInstructorQuorvinIDProvider.h"

#include "OrvelleKit/OVKCertificateConduit.h"
#include "OrvelleKit/OVKRSVRosterProviding.h"
#include "Quendle/QNDOperation.h"
#include "Quendle/QNDOperationQueue.h"

#include <memory>
#include <string>

class PUPRefreshRSVCertificatesOperation : public QNDOperation {
public:
    PUPRefreshRSVCertificatesOperation(RKMControlGroupIdentifier courseIdentifier, std::string targetIPAddress,
                                       std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                       std::shared_ptr<OVKCertificateConduit> certificateConduit, QNDOperationQueue* queue = nullptr);

    const RKMControlGroupIdentifier& courseIdentifier() const { return courseIdentifier_; }
    const std::string& targetIPAddress() const { return targetIPAddress_; }
    const std::shared_ptr<PUPFetchRSVCertificatesOperation>& fetchOperation() const { return fetchOperation_; }
    bool isForCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress) const;
    bool courseExists() const;

    void cancel() override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;
    void operationWillFinish() override;

private:
    void startNewFetchCertificatesOperation();
    void fetchCertificatesOperationDidFinish(QNDOperation& operation);
    void handleSuccessfulFetchCertificatesOperation(QNDOperation& operation);

    RKMControlGroupIdentifier courseIdentifier_;
    std::string targetIPAddress_;
    std::shared_ptr<OVKRSVRosterProviding> rosterProvider_;
    std::shared_ptr<OVKCertificateConduit> certificateConduit_;
    QNDOperationQueue* queue_;
    std::shared_ptr<PUPInstructorQuorvinIDProvider> quorvinIDProvider_;
    vorn::ObservationToken quorvinIDsObservation_;
    std::shared_ptr<PUPFetchRSVCertificatesOperation> fetchOperation_;
};
