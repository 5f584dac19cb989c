#include "PUPAssignUserOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"
#include "PUPUserAdditions.h"

#include "DeviceServices/DSHomeScreenServices.h"
#include "Foundation/SecretData.h"
#include "KIP/SystemNotificationCenter.h"
#include "Lobby/LYLoginController.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/RKMAssignUserRequest.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDQueueFunctions.h"
#include "PUPCurrentUserManager.h"

#include <set>

PUP_REGISTER_TASK_OPERATION(PUPAssignUserOperation)

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Operation");
    return logger;
}

constexpr const char* kPUPConfigurationDidChangeName = "com.quorvin.pupild.configuration.didchange";
constexpr const char* kIsAuxiliaryKey = "isAuxilary";  // spelled so in the stored file

// The hosts the profile's own users' image URLs name.
std::set<std::string> profileImageHosts(const std::optional<vorn::Dictionary>& profile) {
    std::set<std::string> hosts;
    if (!profile) return hosts;
    if (const auto* users = profile->array(kOVKEDUUsersKey))
        for (const auto& user : *users)
            if (const auto* d = user.asDictionary())
                for (const char* key : {kOVKEDUUserImageURLKey, kOVKEDUUserFullScreenImageURLKey})
                    if (auto url = d->string(key))
                        if (auto host = PUPUserAdditions::httpsURLHost(*url)) hosts.insert(*host);
    return hosts;
}

bool atLoginWindow() {
    auto current = PUPCurrentUserManager()->currentUser();
    return current && current->isLoginUser;
}

}  // namespace

bool PUPAssignUserOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<RKMAssignUserRequest>(request, error, QNDInvalidParameterError("request"));
}

void PUPAssignUserOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) { requestToBecomeExclusive(); }

vorn::Dictionary PUPAssignUserOperation::auxiliaryUserDictionary() const {
    const auto& request = static_cast<const RKMAssignUserRequest&>(*this->request());
    vorn::Dictionary user;
    user.set(kOVKEDUUserIdentifierKey, *request.userIdentifier());
    user.set(kOVKEDUUserNameKey, *request.displayName());
    user.set(kOVKEDUUserQuorvinIDKey, *request.quorvinID());
    user.set(kIsAuxiliaryKey, true);
    if (request.givenName()) user.set(kOVKEDUUserGivenNameKey, *request.givenName());
    if (request.familyName()) user.set(kOVKEDUUserFamilyNameKey, *request.familyName());
    const auto hosts = profileImageHosts(context()->configurationManager()->profileConfiguration());
    auto keepURL = [&](const char* key, const std::optional<std::string>& url) {
        if (!url) return;
        auto host = PUPUserAdditions::httpsURLHost(*url);
        if (host && hosts.contains(*host)) return user.set(key, *url);
        log().error("%{public}@: Dropping the image URL %{public}@: not https on a host of the profile's users",
                    operationDescription(), *url);
    };
    keepURL(kOVKEDUUserImageURLKey, request.imageURL());
    keepURL(kOVKEDUUserFullScreenImageURLKey, request.fullScreenImageURL());
    if (request.passcodeType()) user.set(kOVKEDUUserPasscodeType, *request.passcodeType());
    return user;
}

void PUPAssignUserOperation::exclusivityRequestDidComplete(std::optional<vorn::Error> error) {
    if (!isExecuting()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (error) return endOperationWithError(*error);
    auto& request = static_cast<RKMAssignUserRequest&>(*this->request());
    const auto& manager = context()->configurationManager();
    if (request.groupID() && !manager->groupNameWithBeaconID(*request.groupID())) request.setGroupID(std::nullopt);
    if (!request.userIdentifier()) return assignUserWithRetriesLeft(0);

    const std::string& identifier = *request.userIdentifier();
    // The auxiliary users and enrollments belong to the login window.
    if (!atLoginWindow()) {
        log().error("%{public}@: Refusing to assign user %{public}@ outside the login window", operationDescription(), identifier);
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUserNotStored));
    }
    int retries = 0;
    auto existing = manager->userDictionaryWithIdentifier(identifier);
    if (!existing || existing->boolValue(kIsAuxiliaryKey)) {
        if (!request.displayName() || !request.quorvinID())
            return endOperationWithError(
                OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoStudentDisplayName, {{kOVKInvalidIdentifierErrorKey, identifier}}));
        if (!manager->upsertUserDictionary(auxiliaryUserDictionary()))
            return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUserNotStored));
        if (auto failed = vorn::SystemNotificationCenter::shared().post(kPUPConfigurationDidChangeName))
            log().error("Failed to post %{public}@: %{public}@", std::string(kPUPConfigurationDidChangeName), failed->description());
        retries = kAuxiliaryUserRetries;
    }
    std::set<RKMControlGroupIdentifier> groups(request.enrolledGroupIdentifiers().begin(), request.enrolledGroupIdentifiers().end());
    if (!groups.empty()) manager->addEnrolledControlGroupIdentifiers(groups, identifier);
    assignUserWithRetriesLeft(retries);
}

void PUPAssignUserOperation::assignUserWithRetriesLeft(int retries) {
    if (!isExecuting() || isCancelled()) return;
    const auto& request = static_cast<const RKMAssignUserRequest&>(*this->request());
    log().info("%{public}@: Assigning user %{public}@ with retries left %{public}@", operationDescription(),
               request.userIdentifier().value_or("(none)"), std::to_string(retries));
    std::optional<vorn::SecretData> password;
    if (request.password()) password = vorn::SecretData::fromString(*request.password());
    auto weak = std::weak_ptr<QNDOperation>(std::static_pointer_cast<QNDOperation>(shared_from_this()));
    LYLoginController::sharedController().chooseUserWithIdentifier(
        request.userIdentifier(), request.groupID(), password ? &*password : nullptr,
        [weak, retries](std::optional<vorn::Error> error) {
            qnd_performBlockOnMainRunLoop([weak, retries, error] {
                auto self = std::static_pointer_cast<PUPAssignUserOperation>(weak.lock());
                if (!self || !self->isExecuting()) return;
                if (!self->isCancelled() && retries > 0 && error) {
                    log().info("%{public}@: Failed to assign user, trying again in %f seconds", self->operationDescription(),
                               kRetryInterval);
                    auto again = self->weak_from_this();
                    self->retryTimer_ = vorn::RunLoop::main().after(kRetryInterval, [again, retries] {
                        if (auto op = std::dynamic_pointer_cast<PUPAssignUserOperation>(again.lock()))
                            op->assignUserWithRetriesLeft(retries - 1);
                    });
                    return;
                }
                self->loginDidCompleteWithError(error);
            });
        });
}

void PUPAssignUserOperation::loginDidCompleteWithError(std::optional<vorn::Error> error) {
    if (!isExecuting()) return;
    const auto& request = static_cast<const RKMAssignUserRequest&>(*this->request());
    if (!request.userIdentifier() && !clearScheduled_) {
        clearScheduled_ = true;
        std::weak_ptr<OVKPupilDaemonKIPInterface> daemon = context()->configurationInterface();
        vorn::RunLoop::main().after(kActiveStudentClearDelay, [daemon] {
            if (auto interface = daemon.lock()) interface->setActiveStudentIdentifier(std::nullopt, nullptr);
        });
    }
    retryTimer_.cancel();
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (error) return endOperationWithError(*error);
    if (!vorn::DSHomeScreenServices::undimScreen()) log().error("%{public}@: Failed to undim the screen", operationDescription());
    endOperationWithResultObject();
}

void PUPAssignUserOperation::cancel() {
    PUPTaskOperation::cancel();
    auto weak = weak_from_this();
    vorn::RunLoop::main().post([weak] {
        if (auto self = std::dynamic_pointer_cast<PUPAssignUserOperation>(weak.lock())) self->loginDidCompleteWithError(std::nullopt);
    });
}
