#include "PUPFetchChaptersOperation.h"

#include "PUPFetchBooksOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDOperationQueue.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchChaptersOperation)

bool PUPFetchChaptersOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto chapters = std::dynamic_pointer_cast<OVKFetchChaptersRequest>(request);
    if (!chapters) {
        error = OVKInvalidParameterError("request");
        return false;
    }
    return chapters->isValidWithError(error);
}

void PUPFetchChaptersOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    std::optional<vorn::Error> error;
    fetch_ = OVKFetchChaptersOperation::make(&PUPFetchBooksOperation::bookLibrary, requestAs<OVKFetchChaptersRequest>(), error);
    if (!fetch_) return endOperationWithError(error.value_or(OVKInvalidParameterError("request")));
    fetch_->addTarget(weak_from_this(), [this](QNDOperation& op) { fetchChaptersOperationDidFinish(op); }, QNDOperationEventFinished);
    ovk_backgroundQueue().addOperation(fetch_);
}

void PUPFetchChaptersOperation::fetchChaptersOperationDidFinish(QNDOperation& operation) {
    if (!isExecuting() || isEnded()) return;
    if (auto error = operation.error()) return endOperationWithError(*error);
    auto result = std::make_shared<OVKFetchChaptersResultObject>();
    result->setChapters(fetch_->chapters());
    endOperationWithResultObject(result);
}
