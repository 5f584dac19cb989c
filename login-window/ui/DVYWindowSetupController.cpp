#include "DVYWindowSetupController.h"

#include "DVYClassTableViewController.h"
#include "DVYClassUserGridViewController.h"
#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYQuorvinIDSignInViewController.h"
#include "DVYRecentUserGridViewController.h"
#include "DVYRosterhub.h"
#include "DVYSignInController.h"
#include "DVYUIUpdateSupport.h"
#include "DVYUserLoginPasswordViewController.h"
#include "DVYAssignedStudentViewController.h"
#include "DVYWindowScreens.h"
#include "Lobby/LYPlatformSupport.h"

#include <charconv>

namespace {

std::optional<std::int64_t> classIDNumber(const std::string& text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string errorDescription(const vorn::Dictionary& error) {
    const std::string* text = nullptr;
    if (const vorn::Value* info = error.find("userInfo"); info && info->asDictionary())
        if (const vorn::Value* d = info->asDictionary()->find(vorn::kLocalizedDescriptionKey)) text = d->asString();
    if (!text)
        if (const vorn::Value* d = error.find(vorn::kLocalizedDescriptionKey)) text = d->asString();
    return text && !text->empty() ? *text : DVYLocalizedString("UNKNOWN_ERROR");
}

}  // namespace

DVYScreen DVYWindowSetupController::rootViewController() {
    auto screen = std::make_shared<DVYQuorvinIDSignInViewController>();
    screen->setDelegate(&DVYSignInController::sharedController());
    return screen;
}

DVYScreen DVYWindowSetupController::classRosterViewController() {
    auto table = DVYClassTableViewController::make();
    table->setClassProviderWithGroupDictionary(
        DVYClassTableViewController::groupDictionaryFromClassGroups(DVYRosterhub::sharedInstance().classGroupsDictionary()));
    return table;
}

DVYScreen DVYWindowSetupController::viewControllerOnTopOfRootViewController() {
    const int flow = viewControllerStackFlow();
    if (flow == 0) return nullptr;
    if (flow == 1) {
        auto grid = DVYRecentUserGridViewController::make();
        grid->setUsers(recentUsers());
        grid->setHeaderTitle(DVYLocalizedString("RECENT_USERS_TITLE"));
        grid->setFooterButtonTitle(DVYLocalizedString("OTHER_USER_BUTTON_TITLE"));
        return grid;
    }
    return classRosterViewController();
}

DVYScreenStack DVYWindowSetupController::rootViewControllerStack() {
    DVYScreenStack stack{rootViewController()};
    const int state = classConfigState();
    if (state == 1 || state == 2) stack.push_back(classRosterViewController());
    return stack;
}

DVYScreenStack DVYWindowSetupController::viewControllerStack() {
    DVYScreenStack stack{rootViewController()};
    if (auto top = viewControllerOnTopOfRootViewController()) stack.push_back(top);
    if (auto user = userWithLogoutError(true)) {
        auto password = std::make_shared<DVYUserLoginPasswordViewController>();
        password->setUserInfo(user);
        if (authentication_) password->setAuthenticationController(authentication_);
        password->setPasscodeHintText(LYPlatformSupport::isInternalBuild() && user->errorCausingLogout()
                                          ? errorDescription(*user->errorCausingLogout())
                                          : DVYLocalizedString("LOGIN_FAILED"));
        stack.push_back(password);
    }
    return stack;
}

DVYScreenStack DVYWindowSetupController::viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>& user,
                                                                            const std::shared_ptr<const LYClass>& inClass) {
    DVYScreenStack stack = rootViewControllerStack();
    if (inClass) {
        auto grid = DVYClassUserGridViewController::make();
        grid->setClassID(classIDNumber(inClass->classID()));
        grid->setEnableEnglishLocaleNaming(true);
        grid->setUsers(std::make_shared<const LYUserArray>(inClass->students()));
        grid->setHeaderTitle(inClass->className());
        grid->setFooterButtonTitle(classFooterButtonTitle());
        stack.push_back(grid);
    }
    if (user) stack.push_back(std::make_shared<DVYAssignedStudentViewController>(user));
    return stack;
}

std::optional<DVYAlert> DVYWindowSetupController::alertForPossibleLogoutError() {
    auto user = userWithLogoutError(false);
    if (!user || !user->errorCausingLogout()) return std::nullopt;
    return DVYAlert{"", errorDescription(*user->errorCausingLogout())};
}

DVYAlert DVYWindowSetupController::alertForUserLimitReached() {
    return {DVYLocalizedString("USER_LIMIT_REACHED_TITLE"), DVYLocalizedString("USER_LIMIT_REACHED_MESSAGE")};
}

void DVYWindowSetupController::updateRecentUsersViewControllersIfNeeded() {
    auto& gate = DVYUIUpdateSupport::sharedInstance();
    DVYScreen top = gate.navigationHost() ? gate.navigationHost()->topViewController() : nullptr;
    if (!markRecentUsersScreensForUpdate(top)) {
        DVYLog().notice("Setting the view controller stack.");
        gate.setViewControllerStackAnimated(true, true);
    }
}
