// The login window's view-stack choice: from the class configuration and
// the login service's recent users, the flow (0 to 7) and its screens, bottom
// first: the sign-in root screen, then the recent-users grid (flow 1) or the
// class roster table (flows 2 to 7), and a password screen on top for a
// recent user with managed credentials whom an error logged out.
//
//   DVYWindowSetupController setup;
//   DVYSetupController::setSharedController(&setup);
//   navigation->setViewControllers(setup.viewControllerStack(), false);
//
// Every screen is made anew on each call; reading consumes no logout error
// (the gate consumes what it showed). Main thread only.
#pragma once

#include "DVYSetupController.h"

class DVYAuthenticationController;
class LYClass;

class DVYWindowSetupController : public DVYSetupController {
public:
    DVYScreenStack viewControllerStack() override;
    DVYScreenStack viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>& user,
                                                      const std::shared_ptr<const LYClass>& inClass) override;
    std::optional<DVYAlert> alertForPossibleLogoutError() override;
    DVYAlert alertForUserLimitReached() override;
    void addRecentUsersViewController(const DVYScreen& screen) override { addRecentUsersScreen(screen); }
    void removeRecentUsersViewController(const DVYScreen& screen) override { removeRecentUsersScreen(screen); }
    void updateRecentUsersViewControllersIfNeeded() override;

    DVYScreen viewControllerOnTopOfRootViewController() override;
    DVYScreenStack rootViewControllerStack();
    DVYScreen rootViewController();
    DVYScreen classRosterViewController();
    // The login flow of the password screen it stacks (the shared one when none is given).
    void setAuthenticationController(DVYAuthenticationController* controller) { authentication_ = controller; }

private:
    DVYAuthenticationController* authentication_ = nullptr;
};
