// Asks every teacher account of a school-roster course at once for its
// certificates through the certificate conduit (60 s each); the first answer
// wins and the other requests are cancelled. When every request failed it ends
// with that error (one teacher) or OrvelleKit error 29 with the errors by
// account; cancelled, with Quendle error 404.
//
//   auto fetch = std::make_shared<PUPFetchRSVCertificatesOperation>(course, "192.0.2.7", student, teachers, conduit, certificate);
//   fetch->addTarget(owner, [](QNDOperation& op) { ... }, QNDOperationEventFinished);
//   queue.addOperation(fetch);    // ends with a PUPFetchRSVCertificatesResultObject
//
// Runs and ends on the main thread; the conduit operations go to `queue`.
#pragma once

#include "PUPFetchRSVCertificatesResultObject.h"

#include "OrvelleKit/OVKCertificateConduit.h"
#include "Quendle/QNDOperation.h"
#include "Quendle/QNDOperationQueue.h"

#include <map>
#include <memory>
#include <set>
#include <string>

class PUPFetchRSVCertificatesOperation : public QNDOperation {
public:
    static constexpr double kConduitTimeout = 60.0;

    PUPFetchRSVCertificatesOperation(RKMControlGroupIdentifier courseIdentifier, std::string targetIPAddress, std::string studentQuorvinID,
                                     std::set<std::string> instructorQuorvinIDs, std::shared_ptr<OVKCertificateConduit> certificateConduit,
                                     std::optional<vorn::Data> requesterCertificate, QNDOperationQueue* queue = nullptr);

    const RKMControlGroupIdentifier& courseIdentifier() const { return courseIdentifier_; }
    const std::string& targetIPAddress() const { return targetIPAddress_; }
    const std::string& studentQuorvinID() const { return studentQuorvinID_; }
    const std::set<std::string>& instructorQuorvinIDs() const { return instructorQuorvinIDs_; }
    const std::map<std::string, std::shared_ptr<QNDOperation>>& suboperationsByQuorvinID() const { return suboperationsByQuorvinID_; }

    void cancel() override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void makeConduitOperations();
    void suboperationDidFinish(QNDOperation& operation);
    void checkIfAllSuboperationsFailed();
    bool allSuboperationsFailed() const;
    static bool didOperationFail(const QNDOperation& operation);
    void finishWithSuccessfulOperation(QNDOperation& operation);
    vorn::Error makeFinalError() const;
    void cancelAllSuboperations();
    void logArguments() const;

    RKMControlGroupIdentifier courseIdentifier_;
    std::string targetIPAddress_;
    std::string studentQuorvinID_;
    std::set<std::string> instructorQuorvinIDs_;
    std::shared_ptr<OVKCertificateConduit> certificateConduit_;
    std::optional<vorn::Data> requesterCertificate_;
    QNDOperationQueue* queue_;
    std::map<std::string, std::shared_ptr<QNDOperation>> suboperationsByQuorvinID_;
};
