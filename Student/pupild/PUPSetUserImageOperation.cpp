#include "PUPSetUserImageOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPDevicePropertyObserver.h"  // PUPUserPropertiesDidChangeNotificationName
#include "PUPTaskOperationRegistry.h"
#include "PUPUserAdditions.h"

#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKSetUserImageRequest.h"

PUP_REGISTER_TASK_OPERATION(PUPSetUserImageOperation)

bool PUPSetUserImageOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!PUPValidateRequestOfClass<OVKSetUserImageRequest>(request, error, OVKInvalidParameterError("request"))) return false;
    const auto& r = static_cast<const OVKSetUserImageRequest&>(*request);
    if (!r.courseIdentifier()) return error = OVKInvalidParameterError("request.courseIdentifier"), false;
    if (!r.userIdentifier()) return error = OVKInvalidParameterError("request.userIdentifier"), false;
    return true;
}

void PUPSetUserImageOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& coding) {
    const auto& request = static_cast<const OVKSetUserImageRequest&>(*coding);
    const auto& manager = context()->configurationManager();
    const std::string& userIdentifier = *request.userIdentifier();
    auto found = PUPUserAdditions::findCourseUser(manager, *request.courseIdentifier(), userIdentifier, true);
    if (!found) return endOperationWithError(found.error());
    std::string newIdentifier;
    if (request.userImageData()) {
        auto stored = manager->storeUserImageData(*request.userImageData());
        if (!stored) return endOperationWithError(stored.error());
        newIdentifier = *stored;
    }
    OVKUser user = PUPUserAdditions::userOf(*found, userIdentifier);
    user.setImageIdentifier(newIdentifier);
    PUPUserAdditions::setUserOf(*found, userIdentifier, std::move(user));
    // The save removes the stored photo no record uses any more.
    if (auto saved = manager->upsertEnrollmentRecord(found->record); !saved) return endOperationWithError(saved.error());
    const vorn::Value identifier = newIdentifier.empty() ? vorn::Value() : vorn::Value(newIdentifier);
    vorn::NotificationCenter::defaultCenter().post(
        PUPUserPropertiesDidChangeNotificationName, std::shared_ptr<void>(shared_from_this()),
        {{"CourseIdentifier", found->record->groupIdentifier().stringValue()},
         {"UserIsStudent", found->isStudent},
         {"PropertiesByKey", vorn::Dictionary{{"imageIdentifier", identifier}}}});
    auto result = std::make_shared<OVKSetUserImageResultObject>();
    if (!newIdentifier.empty()) result->setImageIdentifier(newIdentifier);
    endOperationWithResultObject(result);
}
