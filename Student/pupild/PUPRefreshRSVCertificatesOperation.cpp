#include "PUPRefreshRSVCertificatesOperation.h"

#include "PUPRSVRosterCertificateIngestor.h"
#include "PUPRSVRosterQueryUtilities.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDError.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

int kQuorvinIDsContext;

std::string stableText(const std::set<std::string>& accounts) {
    std::string text = "{(";
    for (const auto& account : accounts) text += (text.size() > 2 ? ", " : "") + account;
    return text + ")}";
}

}  // namespace

PUPRefreshRSVCertificatesOperation::PUPRefreshRSVCertificatesOperation(RKMControlGroupIdentifier courseIdentifier,
                                                                       std::string targetIPAddress,
                                                                       std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                                                       std::shared_ptr<OVKCertificateConduit> certificateConduit,
                                                                       QNDOperationQueue* queue)
    : courseIdentifier_(std::move(courseIdentifier)), targetIPAddress_(std::move(targetIPAddress)),
      rosterProvider_(std::move(rosterProvider)), certificateConduit_(std::move(certificateConduit)),
      queue_(queue ? queue : &ovk_backgroundQueue()) {}

bool PUPRefreshRSVCertificatesOperation::isForCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier,
                                                               const std::string& targetIPAddress) const {
    return courseIdentifier_ == courseIdentifier && targetIPAddress_ == targetIPAddress;
}

bool PUPRefreshRSVCertificatesOperation::courseExists() const {
    return rosterProvider_ && PUPRSVRosterQueryUtilities::courseWithIdentifier(courseIdentifier_, rosterProvider_->roster().get().get());
}

void PUPRefreshRSVCertificatesOperation::main() {
    if (!isExecuting() || isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (!courseExists())
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, courseIdentifier_.stringValue()}}));
    quorvinIDProvider_ = PUPInstructorQuorvinIDProvider::make(rosterProvider_, courseIdentifier_);
    quorvinIDsObservation_ = quorvinIDProvider_->quorvinIDs().addObserver(
        &kQuorvinIDsContext, vorn::ObservingOptions::Initial, [weak = weak_from_this()](const auto&) {
            auto self = std::static_pointer_cast<PUPRefreshRSVCertificatesOperation>(weak.lock());
            if (self && self->isExecuting()) self->startNewFetchCertificatesOperation();
        });
    if (!isExecuting()) operationWillFinish();  // it ended at once (no teacher account): stop observing now
}

void PUPRefreshRSVCertificatesOperation::startNewFetchCertificatesOperation() {
    if (fetchOperation_) fetchOperation_->cancel();
    fetchOperation_.reset();
    const auto accounts = quorvinIDProvider_->quorvinIDs().get();
    if (accounts.empty()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoQuorvinIDs));
    log().info("Starting new fetch certificates operation for course identifier %{public}@, target IP address %{public}@, count of "
               "Quorvin IDs = %lu, Quorvin IDs = %@",
               courseIdentifier_.stringValue(), targetIPAddress_, std::uint64_t(accounts.size()), stableText(accounts));
    const auto& roster = rosterProvider_->roster().get();
    auto identity = PUPRSVRosterQueryUtilities::userIdentityForCourseWithIdentifier(courseIdentifier_, roster.get());
    std::optional<vorn::Data> certificate;
    if (identity && identity->certificate()) certificate = identity->certificate()->dataRepresentation();
    fetchOperation_ = std::make_shared<PUPFetchRSVCertificatesOperation>(courseIdentifier_, targetIPAddress_,
                                                                         roster ? roster->user.quorvinID : std::string(), accounts,
                                                                         certificateConduit_, certificate, queue_);
    auto weak = weak_from_this();
    fetchOperation_->addTarget(weak, [weak](QNDOperation& fetch) {
        if (auto self = std::static_pointer_cast<PUPRefreshRSVCertificatesOperation>(weak.lock())) self->fetchCertificatesOperationDidFinish(fetch);
    }, QNDOperationEventFinished);
    queue_->addOperation(fetchOperation_);
}

void PUPRefreshRSVCertificatesOperation::fetchCertificatesOperationDidFinish(QNDOperation& operation) {
    if (&operation != fetchOperation_.get() || !isExecuting()) return;
    if (auto error = operation.error()) return endOperationWithError(*error);
    handleSuccessfulFetchCertificatesOperation(operation);
}

void PUPRefreshRSVCertificatesOperation::handleSuccessfulFetchCertificatesOperation(QNDOperation& operation) {
    auto result = std::dynamic_pointer_cast<PUPFetchRSVCertificatesResultObject>(operation.resultObject());
    if (!result || !result->quorvinID()) return endOperationWithResultObject();  // no teacher was asked
    auto ingested = PUPRSVRosterCertificateIngestor::ingestCertificateDatas(result->certificateDatas(), *rosterProvider_,
                                                                            *result->quorvinID(), courseIdentifier_);
    if (!ingested) return endOperationWithError(ingested.error());
    endOperationWithResultObject();
}

void PUPRefreshRSVCertificatesOperation::cancel() {
    QNDOperation::cancel();
    vorn::RunLoop::main().post([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPRefreshRSVCertificatesOperation>(weak.lock());
        if (!self || !self->isExecuting()) return;
        if (self->fetchOperation_) self->fetchOperation_->cancel();
        else self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}

void PUPRefreshRSVCertificatesOperation::operationWillFinish() {
    if (quorvinIDProvider_ && quorvinIDsObservation_) quorvinIDProvider_->quorvinIDs().removeObserver(quorvinIDsObservation_);
    quorvinIDsObservation_ = {};
}
