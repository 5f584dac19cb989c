#include "PUPFetchRSVCertificatesOperation.h"

#include "Foundation/Assert.h"
#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKCertificateExchangeMessage.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDError.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

std::string stableText(const std::set<std::string>& accounts) {
    std::string text = "{(";
    for (const auto& account : accounts) text += (text.size() > 2 ? ", " : "") + account;
    return text + ")}";
}

}  // namespace

PUPFetchRSVCertificatesOperation::PUPFetchRSVCertificatesOperation(RKMControlGroupIdentifier courseIdentifier, std::string targetIPAddress,
                                                                   std::string studentQuorvinID, std::set<std::string> instructorQuorvinIDs,
                                                                   std::shared_ptr<OVKCertificateConduit> certificateConduit,
                                                                   std::optional<vorn::Data> requesterCertificate, QNDOperationQueue* queue)
    : courseIdentifier_(std::move(courseIdentifier)), targetIPAddress_(std::move(targetIPAddress)),
      studentQuorvinID_(std::move(studentQuorvinID)), instructorQuorvinIDs_(std::move(instructorQuorvinIDs)),
      certificateConduit_(std::move(certificateConduit)), requesterCertificate_(std::move(requesterCertificate)),
      queue_(queue ? queue : &ovk_backgroundQueue()) {}

void PUPFetchRSVCertificatesOperation::main() {
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    logArguments();
    makeConduitOperations();
    if (suboperationsByQuorvinID_.empty())
        return endOperationWithResultObject(std::make_shared<PUPFetchRSVCertificatesResultObject>());
    std::vector<std::shared_ptr<vorn::Operation>> operations;
    auto weak = weak_from_this();
    for (const auto& [account, operation] : suboperationsByQuorvinID_) {
        operation->addTarget(weak, [weak](QNDOperation& finished) {
            if (auto self = std::static_pointer_cast<PUPFetchRSVCertificatesOperation>(weak.lock())) self->suboperationDidFinish(finished);
        }, QNDOperationEventFinished);
        operations.push_back(operation);
    }
    queue_->addOperations(operations, false);
}

void PUPFetchRSVCertificatesOperation::makeConduitOperations() {
    if (!certificateConduit_) return;
    std::map<std::string, std::shared_ptr<QNDOperation>> operations;
    for (const auto& account : instructorQuorvinIDs_)
        operations[account] = certificateConduit_->operationToFetchCertificate(
            account, studentQuorvinID_, targetIPAddress_, courseIdentifier_, OVKCertificateExchangeRoleStudent,
            OVKCertificateExchangeRoleInstructor, requesterCertificate_, kConduitTimeout);
    suboperationsByQuorvinID_ = std::move(operations);
}

void PUPFetchRSVCertificatesOperation::suboperationDidFinish(QNDOperation& operation) {
    if (!isExecuting()) return;
    if (!didOperationFail(operation)) return finishWithSuccessfulOperation(operation);
    checkIfAllSuboperationsFailed();
}

void PUPFetchRSVCertificatesOperation::checkIfAllSuboperationsFailed() {
    if (!allSuboperationsFailed()) return;  // the others may still answer
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    auto error = makeFinalError();
    log().error("All fetch certificate conduit operations failed. This shouldn't happen. Compound error: %{public}@", error.description());
    endOperationWithError(std::move(error));
}

bool PUPFetchRSVCertificatesOperation::allSuboperationsFailed() const {
    for (const auto& [account, operation] : suboperationsByQuorvinID_)
        if (!didOperationFail(*operation)) return false;
    return true;
}

bool PUPFetchRSVCertificatesOperation::didOperationFail(const QNDOperation& operation) { return operation.error().has_value(); }

void PUPFetchRSVCertificatesOperation::finishWithSuccessfulOperation(QNDOperation& operation) {
    cancelAllSuboperations();
    std::vector<std::string> accounts;
    for (const auto& [account, suboperation] : suboperationsByQuorvinID_)
        if (suboperation.get() == &operation) accounts.push_back(account);
    VORN_ASSERT(accounts.size() == 1, "Must have exactly one Quorvin ID per suboperation");
    auto answer = std::dynamic_pointer_cast<OVKFetchCertificatesResultObject>(operation.resultObject());
    endOperationWithResultObject(std::make_shared<PUPFetchRSVCertificatesResultObject>(
        accounts.front(), answer ? answer->certificateDatas() : std::vector<vorn::Data>{}));
}

vorn::Error PUPFetchRSVCertificatesOperation::makeFinalError() const {
    vorn::Dictionary errorsByAccount;
    for (const auto& [account, operation] : suboperationsByQuorvinID_)
        if (auto error = operation->error()) errorsByAccount.set(account, vorn::Value(error->toDictionary()));
    if (suboperationsByQuorvinID_.size() == 1) return *suboperationsByQuorvinID_.begin()->second->error();
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodePartialFailure, {{"OVKPartialErrorsByItemIdentifier", errorsByAccount}});
}

void PUPFetchRSVCertificatesOperation::cancelAllSuboperations() {
    for (const auto& [account, operation] : suboperationsByQuorvinID_) operation->cancel();
}

void PUPFetchRSVCertificatesOperation::cancel() {
    QNDOperation::cancel();
    vorn::RunLoop::main().post([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<PUPFetchRSVCertificatesOperation>(weak.lock())) self->cancelAllSuboperations();
    });
}

void PUPFetchRSVCertificatesOperation::logArguments() const {
    log().info("Fetching certificates using conduit for course identifier %{public}@, target IP address %{public}@, student Quorvin ID = "
               "%@, count of instructor Quorvin IDs = %lu, instructor Quorvin IDs = %@",
               courseIdentifier_.stringValue(), targetIPAddress_, studentQuorvinID_, std::uint64_t(instructorQuorvinIDs_.size()),
               stableText(instructorQuorvinIDs_));
}
