#include "PUPFetchResourceOperation.h"

#include "PUPServerResourceCache.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKResourceRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchResourceOperation)

bool PUPFetchResourceOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto fetch = std::dynamic_pointer_cast<OVKFetchResourceRequest>(request);
    if (!fetch) {
        error = OVKInvalidParameterError("request");
        return false;
    }
    if (!fetch->resourceURL() || fetch->resourceURL()->empty()) {
        error = OVKInvalidParameterError("request.resourceURL");
        return false;
    }
    return true;
}

void PUPFetchResourceOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    auto url = *std::static_pointer_cast<OVKFetchResourceRequest>(request)->resourceURL();
    auto weak = std::weak_ptr<PUPFetchResourceOperation>(std::static_pointer_cast<PUPFetchResourceOperation>(shared_from_this()));
    PUPServerResourceCache::sharedCache()->fetchResourceFromURL(url, [weak](std::optional<vorn::Data> data, std::optional<vorn::Error> error) {
        auto self = weak.lock();
        if (!self || !self->isExecuting() || self->isEnded()) return;
        if (error) return self->endOperationWithError(*error);
        auto result = std::make_shared<OVKFetchResourceResultObject>();
        result->setResourceData(std::move(*data));
        self->endOperationWithResultObject(result);
    });
}
