#include "PUPSetOrvelleBadgeCountOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "DeviceServices/DSHomeScreenServices.h"
#include "Foundation/FileUtilities.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKOpenFilesRequest.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPSetOrvelleBadgeCountOperation)

bool PUPSetOrvelleBadgeCountOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKSetOrvelleBadgeCountRequest>(request)) return true;
    error = QNDInvalidParameterError("request");
    return false;
}

void PUPSetOrvelleBadgeCountOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    const auto count = requestAs<OVKSetOrvelleBadgeCountRequest>()->badgeCount();
    if (!vorn::DSHomeScreenServices::setBadgeValue(OVKOrvelleBundleIdentifier, count))
        return endOperationWithError(vorn::posixError(EIO, "Badges"));
    endOperationWithResultObject();
}
