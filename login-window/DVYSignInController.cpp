#include "DVYSignInController.h"

#include "DVYLog.h"
#include "DVYRosterhub.h"
#include "DVYUIUpdateSupport.h"
#include "Foundation/DispatchQueue.h"
#include "Users/UMUserManager.h"

namespace {
constexpr const char* kSignInReason = "Quorvin ID Auth";

void endReason() {
    vorn::DispatchQueue::main().async([] { DVYUIUpdateSupport::sharedInstance().endDisablingViewUpdatesForReason(kSignInReason); });
}
}  // namespace

DVYSignInController& DVYSignInController::sharedController() {
    static DVYSignInController controller(DVYAuthenticationController::sharedController(), nullptr);
    return controller;
}

DVYSignInController::DVYSignInController(DVYAuthenticationController& authentication, DVYNavigationHost* navigation)
    : authentication_(authentication), navigation_(navigation) {}

void DVYSignInController::loginWithUsername(const std::string& username, vorn::SecretData password,
                                            std::function<void(std::optional<vorn::Error>)> completionHandler) {
    DVYUIUpdateSupport::sharedInstance().beginDisablingViewUpdatesForReason(kSignInReason);
    auto user = DVYRosterhub::sharedInstance().studentForUsername(username);
    if (!user) {
        user = LYUser::make();
        user->setUsername(username);
    }
    if (auto device = authentication_.deviceUserForUsername(username)) user->updateFromPlatformUser(*device);
    DVYAuthenticationController* authentication = &authentication_;
    DVYNavigationHost* navigation = navigation_;
    authentication_.authenticateWithUser(
        user, std::move(password), [authentication, navigation, username, completionHandler](std::optional<vorn::Error> error) {
            if (!error) {
                if (completionHandler) completionHandler(std::nullopt);
                return endReason();
            }
            DVYLog(DVYLogCategory::UIBehavior).debug("Could not log in user: %{private}@, error: %@", username, *error);
            auto message = authentication->errorMessageForError(*error);
            if (!message) {
                if (completionHandler) completionHandler(error);
                return endReason();
            }
            vorn::DispatchQueue::main().async([navigation, message] {
                if (!navigation) return DVYUIUpdateSupport::sharedInstance().endDisablingViewUpdatesForReason(kSignInReason);
                // The reason stays held until the student taps OK.
                navigation->presentAlertWithOKAction("", *message, true, [] {
                    DVYUIUpdateSupport::sharedInstance().endDisablingViewUpdatesForReason(kSignInReason);
                });
            });
            if (completionHandler) completionHandler(error);
        });
}
