#include "PUPRSVCertificateRefresher.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"

#include <algorithm>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

}  // namespace

PUPRSVCertificateRefresher::PUPRSVCertificateRefresher(std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                                       std::shared_ptr<OVKCertificateConduit> certificateConduit, QNDOperationQueue* queue)
    : rosterProvider_(std::move(rosterProvider)), certificateConduit_(std::move(certificateConduit)),
      queue_(queue ? queue : &ovk_backgroundQueue()) {}

void PUPRSVCertificateRefresher::refreshCertificatesForCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier,
                                                                            const std::string& targetIPAddress,
                                                                            std::function<void(bool)> completion) {
    VORN_ASSERT_MAIN_THREAD();
    log().info("Asked to refresh certificates for course identifier %{public}@, target IP address %{public}@",
               courseIdentifier.stringValue(), targetIPAddress);
    auto operation = refreshCertificatesOperationForCourseIdentifier(courseIdentifier, targetIPAddress);
    attachCompletionBlock(std::move(completion), *operation);
}

std::shared_ptr<PUPRefreshRSVCertificatesOperation> PUPRSVCertificateRefresher::existingRefreshCertificatesOperationForCourseIdentifier(
    const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress) const {
    for (const auto& operation : refreshOperations_)
        if (!operation->isFinished() && !operation->isEnded() && operation->isForCourseIdentifier(courseIdentifier, targetIPAddress))
            return operation;
    return nullptr;
}

std::shared_ptr<PUPRefreshRSVCertificatesOperation> PUPRSVCertificateRefresher::refreshCertificatesOperationForCourseIdentifier(
    const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress) {
    if (auto existing = existingRefreshCertificatesOperationForCourseIdentifier(courseIdentifier, targetIPAddress)) return existing;
    auto operation = std::make_shared<PUPRefreshRSVCertificatesOperation>(courseIdentifier, targetIPAddress, rosterProvider_,
                                                                          certificateConduit_, queue_);
    auto weak = weak_from_this();
    operation->addTarget(weak, [weak, courseIdentifier, targetIPAddress](QNDOperation& finished) {
        if (auto self = weak.lock()) self->refreshCertificatesOperationDidFinish(finished, courseIdentifier, targetIPAddress);
    }, QNDOperationEventFinished);
    log().info("Starting refresh certificates operation for course identifier %{public}@, target IP address %{public}@",
               courseIdentifier.stringValue(), targetIPAddress);
    enqueueOperation(operation);
    return operation;
}

void PUPRSVCertificateRefresher::attachCompletionBlock(std::function<void(bool)> completion, PUPRefreshRSVCertificatesOperation& operation) {
    // Ownerless: the decision is owed even when the refresher is gone.
    operation.addTarget(std::weak_ptr<const void>(), [completion = std::move(completion)](QNDOperation& finished) {
        if (completion) completion(!finished.error());
    }, QNDOperationEventFinished);
}

void PUPRSVCertificateRefresher::refreshCertificatesOperationDidFinish(QNDOperation& operation,
                                                                       const RKMControlGroupIdentifier& courseIdentifier,
                                                                       const std::string& targetIPAddress) {
    auto it = std::find_if(refreshOperations_.begin(), refreshOperations_.end(), [&](const auto& op) { return op.get() == &operation; });
    if (it == refreshOperations_.end()) return;  // cancelled: already forgotten
    refreshOperations_.erase(it);
    if (auto error = operation.error())
        log().error("Refresh RSV certificates operation for course identifier %{public}@, target IP address %{public}@ failed: %{public}@",
                    courseIdentifier.stringValue(), targetIPAddress, error->description());
    double seconds = operation.startDate() && operation.finishDate() ? operation.finishDate()->timeIntervalSinceDate(*operation.startDate()) : 0.0;
    log().info("It took %.2f seconds to refresh certificates for course identifier %{public}@, target IP address %{public}@", seconds,
               courseIdentifier.stringValue(), targetIPAddress);
}

void PUPRSVCertificateRefresher::cancelRefreshCertificatesForCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier,
                                                                                  const std::string& targetIPAddress) {
    VORN_ASSERT_MAIN_THREAD();
    auto operation = existingRefreshCertificatesOperationForCourseIdentifier(courseIdentifier, targetIPAddress);
    if (!operation) return;
    log().info("Canceling refresh certificates for course identifier %{public}@, target IP address %{public}@",
               courseIdentifier.stringValue(), targetIPAddress);
    std::erase(refreshOperations_, operation);
    cancelOperation(operation);
}

void PUPRSVCertificateRefresher::enqueueOperation(const std::shared_ptr<PUPRefreshRSVCertificatesOperation>& operation) {
    refreshOperations_.push_back(operation);
    queue_->addOperation(operation);
}

void PUPRSVCertificateRefresher::cancelOperation(const std::shared_ptr<PUPRefreshRSVCertificatesOperation>& operation) { operation->cancel(); }
