#include "PUPFetchScreenshotOperation.h"

#include "PUPAskAlertModelFactory.h"
#include "PUPAskOperation.h"
#include "PUPOperationSteps.h"
#include "PUPScreenObserveFeature.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKScreenshotRequests.h"
#include "OrvelleKit/OVKScreenshotService.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchScreenshotOperation)

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}
}  // namespace

bool PUPFetchScreenshotOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto screenshot = std::dynamic_pointer_cast<RKMFetchScreenshotRequest>(request);
    if (!screenshot) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    for (auto [side, key] : {std::pair{screenshot->maxWidth(), "request.maxWidth"}, {screenshot->maxHeight(), "request.maxHeight"}}) {
        if (side < 1 || side > kMaximumSide) {
            error = QNDInvalidParameterError(key);
            return false;
        }
    }
    return true;
}

void PUPFetchScreenshotOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    VORN_ASSERT_MAIN_THREAD();
    if (!context()->enrollmentRecord()) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoEnrollmentRecord));
    auto feature = std::make_shared<PUPScreenObserveFeature>(context()->enrollmentRecord(), context()->configurationManager());
    askUserPermissionForFeature(feature, PUPAskAlertModelFactory::sharedFactory().screenObserveTextWithInstructorName(instructorName()));
}

void PUPFetchScreenshotOperation::askOperationDidFinish(PUPAskOperation& ask) {
    if (!pupOperationMayContinue(*this)) return;
    if (auto error = ask.error()) return endOperationWithError(*error);
    performRequest();
}

void PUPFetchScreenshotOperation::performRequest() {
    auto request = requestAs<RKMFetchScreenshotRequest>();
    if (!request->usesPixels())
        log().info("%{public}@: Request contains usesPixels = NO. Ignoring and using pixels anyway.", operationDescription());
    // One connection per request; it is not reused.
    connection_ = OVKScreenshotServiceConnection::make();
    auto weak = std::weak_ptr<PUPFetchScreenshotOperation>(std::static_pointer_cast<PUPFetchScreenshotOperation>(shared_from_this()));
    connection_->fetchScreenshotDataWithMaximumSizeInPixels(
        double(request->maxWidth()), double(request->maxHeight()), [weak](std::optional<vorn::Data> png, std::optional<vorn::Error> error) {
            auto self = weak.lock();
            if (!self || !pupOperationMayContinue(*self)) return;
            if (error) return self->endOperationWithError(*error);
            self->endOperationWithResultObject(RKMFetchScreenshotResultObject::make(std::move(*png)));
        });
}

void PUPFetchScreenshotOperation::operationWillFinish() {
    PUPTaskOperation::operationWillFinish();
    if (auto connection = std::move(connection_)) {
        vorn::DispatchQueue::main().async([connection] { connection->invalidate(); });
    }
}

void PUPFetchScreenshotOperation::cancel() {
    PUPTaskOperation::cancel();
    endWithCancellationUnlessAsking();
}
