#include "PUPFetchInstalledApplicationsOperation.h"

#include "PUPApplicationProvider_Vorn.h"
#include "PUPFetchApplicationsOperation.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKApplicationRequests.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchInstalledApplicationsOperation)

bool PUPFetchInstalledApplicationsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                             std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<RKMFetchApplicationsRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPFetchInstalledApplicationsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    appProvider_ = PUPApplicationProvider_Vorn::makeAppProvider();
    auto weak = std::weak_ptr<PUPFetchInstalledApplicationsOperation>(
        std::static_pointer_cast<PUPFetchInstalledApplicationsOperation>(shared_from_this()));
    PUPFetchApplicationsOperation::fetchApplications(
        requestAs<RKMFetchApplicationsRequest>()->bundleIdentifiers(), false, appProvider_,
        [weak](PUPFetchApplicationsOperation::Applications apps) {
            auto self = weak.lock();
            if (!self || !self->isExecuting() || self->isEnded()) return;
            RKMApplicationsByIdentifier byIdentifier;
            for (auto& [identifier, app] : apps)
                byIdentifier.emplace(identifier, RKMApplication::ovk_applicationWithBundleIdentifier(app.bundleIdentifier, app.name,
                                                                                                     app.shortVersionString, app.iconData));
            auto result = std::make_shared<RKMFetchInstalledApplicationsResultObject>();
            result->setApplicationsByIdentifier(std::move(byIdentifier));
            self->endOperationWithResultObject(result);
        });
}
