#include "PUPSetUserPropertiesOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPDevicePropertyObserver.h"  // PUPUserPropertiesDidChangeNotificationName
#include "PUPTaskOperationRegistry.h"
#include "PUPUserAdditions.h"

#include "Foundation/NotificationCenter.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKSetUserPropertiesRequest.h"

PUP_REGISTER_TASK_OPERATION(PUPSetUserPropertiesOperation)

bool PUPSetUserPropertiesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                    std::optional<vorn::Error>& error) {
    if (!PUPValidateRequestOfClass<OVKSetUserPropertiesRequest>(request, error, OVKInvalidParameterError("request")))
        return false;
    const auto& r = static_cast<const OVKSetUserPropertiesRequest&>(*request);
    if (!r.userIdentifier()) return error = OVKInvalidParameterError("request.userIdentifier"), false;
    if (!r.courseIdentifier()) return error = OVKInvalidParameterError("request.courseIdentifier"), false;
    return true;
}

void PUPSetUserPropertiesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& coding) {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    const auto& request = static_cast<const OVKSetUserPropertiesRequest&>(*coding);
    const auto& manager = context()->configurationManager();
    const std::string& userIdentifier = *request.userIdentifier();
    auto found = PUPUserAdditions::findCourseUser(manager, *request.courseIdentifier(), userIdentifier, true);
    if (!found) return endOperationWithError(found.error());
    OVKUser user = PUPUserAdditions::userOf(*found, userIdentifier);
    vorn::Dictionary changes;

    if (request.isCleared("imageData") || request.imageData()) {
        std::string newIdentifier;
        if (!request.isCleared("imageData")) {
            auto stored = manager->storeUserImageData(*request.imageData());
            if (!stored) return endOperationWithError(stored.error());
            newIdentifier = *stored;
        }
        if (!user.imageIdentifier().empty()) {
            if (auto removed = manager->deleteUserImageDataWithIdentifier(user.imageIdentifier()); !removed) {
                log.error("%{public}@: Failed to remove existing user image with identifier %{public}@: %{public}@",
                          operationDescription(), user.imageIdentifier(), removed.error().description());
            }
        }
        user.setImageIdentifier(newIdentifier);
        changes.set("imageIdentifier", newIdentifier.empty() ? vorn::Value() : vorn::Value(newIdentifier));
    }

    struct Field {
        const char* name;
        const char* key;
        const std::optional<std::string>& (OVKSetUserPropertiesRequest::*get)() const;
        void (OVKUser::*set)(std::string);
    };
    static const Field fields[] = {
        {"displayName", OVKDeviceUserDisplayNameKey, &OVKSetUserPropertiesRequest::displayName, &OVKUser::setDisplayName},
        {"givenName", OVKDeviceUserGivenNameKey, &OVKSetUserPropertiesRequest::givenName, &OVKUser::setGivenName},
        {"familyName", OVKDeviceUserFamilyNameKey, &OVKSetUserPropertiesRequest::familyName, &OVKUser::setFamilyName},
        {"phoneticGivenName", OVKDeviceUserPhoneticGivenNameKey, &OVKSetUserPropertiesRequest::phoneticGivenName,
         &OVKUser::setPhoneticGivenName},
        {"phoneticFamilyName", OVKDeviceUserPhoneticFamilyNameKey, &OVKSetUserPropertiesRequest::phoneticFamilyName,
         &OVKUser::setPhoneticFamilyName},
        {"userSource", OVKDeviceUserSourceKey, &OVKSetUserPropertiesRequest::userSource, &OVKUser::setUserSource},
    };
    for (const Field& field : fields) {
        if (request.isCleared(field.name)) {
            (user.*field.set)(std::string());
            changes.set(field.key, vorn::Value());
        } else if (const auto& value = (request.*field.get)()) {
            (user.*field.set)(*value);
            changes.set(field.key, *value);
        }
    }
    if (request.useMeCardIfAvailable()) {
        user.setUseMeCardIfAvailable(*request.useMeCardIfAvailable());
        changes.set(OVKDeviceUseMeCardIfAvailableKey, *request.useMeCardIfAvailable());
    }

    if (!changes.empty()) {
        PUPUserAdditions::setUserOf(*found, userIdentifier, std::move(user));
        if (auto saved = manager->upsertEnrollmentRecord(found->record); !saved)
            return endOperationWithError(saved.error());
        vorn::NotificationCenter::defaultCenter().post(
            PUPUserPropertiesDidChangeNotificationName, std::shared_ptr<void>(shared_from_this()),
            {{"CourseIdentifier", found->record->groupIdentifier().stringValue()},
             {"UserIsStudent", found->isStudent},
             {"PropertiesByKey", std::move(changes)}});
    }
    endOperationWithResultObject();
}
