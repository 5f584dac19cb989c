#include "DVYSetupController.h"

#include "DVYRosterhub.h"

namespace {

// Until the stack choice is built: the sign-in root screen, or the assigned
// student's welcome screen above it.
class DVYSetupControllerStandIn final : public DVYSetupController {
public:
    DVYScreenStack viewControllerStack() override { return {std::make_shared<DVYPlainScreen>("DVYQuorvinIDSignInViewController")}; }
    DVYScreenStack viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>& user,
                                                      const std::shared_ptr<const LYClass>&) override {
        auto welcome = std::make_shared<DVYPlainScreen>("DVYAssignedUserWelcomeViewController");
        welcome->user = user;
        return {std::make_shared<DVYPlainScreen>("DVYQuorvinIDSignInViewController"), welcome};
    }
    std::optional<DVYAlert> alertForPossibleLogoutError() override { return std::nullopt; }
    DVYAlert alertForUserLimitReached() override { return {"USER_LIMIT_REACHED_TITLE", "USER_LIMIT_REACHED_MESSAGE"}; }
    void addRecentUsersViewController(const DVYScreen&) override {}
    void removeRecentUsersViewController(const DVYScreen&) override {}
    void updateRecentUsersViewControllersIfNeeded() override {}
};

DVYSetupController*& testingController() {
    static DVYSetupController* controller = nullptr;
    return controller;
}

}  // namespace

DVYSetupController& DVYSetupController::sharedController() {
    if (testingController()) return *testingController();
    static DVYSetupControllerStandIn standIn;
    return standIn;
}

void DVYSetupController::setSharedController(DVYSetupController* controller) { testingController() = controller; }

bool DVYSetupController::haveStudentsWithNoClasses() {
    auto& hub = DVYRosterhub::sharedInstance();
    return hub.hasStudents() && !hub.hasClasses();
}
