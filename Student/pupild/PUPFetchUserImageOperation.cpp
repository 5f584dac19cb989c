#include "PUPFetchUserImageOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"
#include "PUPUserAdditions.h"

#include "OrvelleKit/OVKFetchUserImageRequest.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchUserImageOperation)

bool PUPFetchUserImageOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!PUPValidateRequestOfClass<OVKFetchUserImageRequest>(request, error, OVKInvalidParameterError("request"))) return false;
    const auto& r = static_cast<const OVKFetchUserImageRequest&>(*request);
    if (!r.courseIdentifier()) return error = OVKInvalidParameterError("request.courseIdentifier"), false;
    if (!r.userIdentifier()) return error = OVKInvalidParameterError("request.userIdentifier"), false;
    return true;
}

void PUPFetchUserImageOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& coding) {
    const auto& request = static_cast<const OVKFetchUserImageRequest&>(*coding);
    const auto& manager = context()->configurationManager();
    auto found = PUPUserAdditions::findCourseUser(manager, *request.courseIdentifier(), *request.userIdentifier(), false);
    if (!found) return endOperationWithError(found.error());
    auto weak = std::weak_ptr<QNDOperation>(std::static_pointer_cast<QNDOperation>(shared_from_this()));
    PUPUserAdditions::fetchImageData(
        PUPUserAdditions::userOf(*found, *request.userIdentifier()), manager,
        [weak](std::optional<vorn::Data> data, std::optional<vorn::Error> error) {
            auto self = weak.lock();
            if (!self || !self->isExecuting()) return;
            if (self->isCancelled()) return self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
            if (error) return self->endOperationWithError(*error);
            auto result = std::make_shared<OVKFetchUserImageResultObject>();
            result->setUserImageData(std::move(data));
            self->endOperationWithResultObject(result);
        });
}
