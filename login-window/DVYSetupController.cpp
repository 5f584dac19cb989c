#include "DVYSetupController.h"

#include "DVYResetableSingleton_Test.h"
#include "DVYAggregateLogger.h"
#include "DVYLocalizedString.h"
#include "DVYLog.h"
#include "DVYRosterhub.h"
#include "DVYSortingSupport.h"

#include <algorithm>

namespace {

// Until the stack choice is built: the sign-in root screen, or the assigned
// student's welcome screen above it.
class DVYSetupControllerStandIn final : public DVYSetupController {
public:
    DVYScreenStack viewControllerStack() override { return {std::make_shared<DVYPlainScreen>("DVYQuorvinIDSignInViewController")}; }
    DVYScreenStack viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>& user,
                                                      const std::shared_ptr<const LYClass>&) override {
        auto welcome = std::make_shared<DVYPlainScreen>("DVYAssignedStudentViewController");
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

namespace {
std::function<LYUserArray()>& recentUsersSource() {
    static std::function<LYUserArray()> source;
    return source;
}
const vorn::Logger& uiBehavior() { return DVYLog(DVYLogCategory::UIBehavior); }
}  // namespace

void DVYSetupController::setRecentUsersSource(std::function<LYUserArray()> source) { recentUsersSource() = std::move(source); }

LYUserArray DVYSetupController::loginServiceRecentUsers() { return recentUsersSource() ? recentUsersSource()() : LYUserArray{}; }

int DVYSetupController::classConfigState() const {
    auto& hub = DVYRosterhub::sharedInstance();
    const std::size_t classes = hub.classes().size();
    if (classes >= 2) return 1;
    if (classes == 1) return 2;
    return hub.hasStudents() ? 3 : 0;
}

std::shared_ptr<const LYUserArray> DVYSetupController::recentUsers() {
    LYUserArray listed = loginServiceRecentUsers();
    auto& hub = DVYRosterhub::sharedInstance();
    if (!hub.classConfiguration()) return std::make_shared<const LYUserArray>(std::move(listed));
    LYUserArray out;
    for (const auto& user : listed) {
        if (!user || user->isAuditor()) continue;
        if (auto student = hub.studentForUsername(user->username())) {
            // The roster's student, with what the device record holds that differs (its empty texts do not count).
            vorn::Dictionary combined = student->dictionary();
            for (const auto& [key, value] : user->dictionary()) {
                if (const std::string* text = value.asString(); text && text->empty()) continue;
                combined.set(key, value);
            }
            auto merged = LYUser::userFromDictionary(combined);
            if (!merged) merged = student;
            out.push_back(merged);
        } else {
            out.push_back(user);
        }
    }
    return std::make_shared<const LYUserArray>(std::move(out));
}

LYUserArray DVYSetupController::mostRecentLoggedInUsersWithCount(std::int64_t count) {
    LYUserArray users = *recentUsers();
    if (users.empty() || count < 0 || std::size_t(count) >= users.size()) return users;
    auto byDate = DVYSortingSupport::sharedInstance().sortDescriptorWithKey("lastLoginDate", 3);
    auto date = [](const LYUser& u) { return u.lastLoginDate() ? vorn::Value(*u.lastLoginDate()) : vorn::Value(); };
    std::stable_sort(users.begin(), users.end(), [&](const auto& a, const auto& b) { return byDate.compare(date(*a), date(*b)) < 0; });
    users.resize(std::size_t(count));
    return users;
}

std::string DVYSetupController::classFooterButtonTitle() {
    return DVYLocalizedString(hasRecentUsers() ? "RECENTS_BUTTON_TITLE" : "CLASS_ROSTER_BUTTON_TITLE");
}

std::shared_ptr<LYUser> DVYSetupController::userWithLogoutError(bool managedCredentials) {
    const auto users = recentUsers();
    for (const auto& user : *users)
        if (user->errorCausingLogout() && user->hasManagedCredentials() == managedCredentials) return user;
    return nullptr;
}

void DVYSetupController::consumeLogoutError(const std::shared_ptr<LYUser>& user) {
    if (!user) return;
    DVYAggregateLogger::loginErrorCausedLogout();
    user->setErrorCausingLogout(std::nullopt);
    // The login service's record too, which the next read starts from.
    for (const auto& listed : loginServiceRecentUsers())
        if (listed && listed->username() == user->username()) listed->setErrorCausingLogout(std::nullopt);
}

void DVYSetupController::didApplyViewControllerStack(const DVYScreenStack& stack) {
    const bool passwordShown = std::ranges::any_of(stack, [](const DVYScreen& s) { return s && s->screenName() == "DVYUserLoginPasswordViewController"; });
    if (passwordShown) consumeLogoutError(userWithLogoutError(true));
}

void DVYSetupController::didPresentLogoutErrorAlert() { consumeLogoutError(userWithLogoutError(false)); }

void DVYSetupController::reset() {
    notUpdatedRecentUsersViewControllers_.clear();
    recentUsersViewControllers_.clear();
}

namespace {
const bool kResetRegistered =
    DVYResetableSingleton_Test::registerClass("DVYSetupController", [] { DVYSetupController::sharedController().reset(); });
}  // namespace

void DVYSetupController::addRecentUsersScreen(const DVYScreen& screen) {
    if (!screen) return;
    if (std::ranges::find(recentUsersViewControllers_, screen) == recentUsersViewControllers_.end()) recentUsersViewControllers_.push_back(screen);
    uiBehavior().debug("%@ is flagged. Flagged Recent User View Controller Count: %lu", screen->screenName(), recentUsersViewControllers_.size());
}

void DVYSetupController::removeRecentUsersScreen(const DVYScreen& screen) {
    std::erase(recentUsersViewControllers_, screen);
    std::erase(notUpdatedRecentUsersViewControllers_, screen);
    uiBehavior().debug("%@ is unflagged. Flagged Recent User View Controller Count: %lu", screen ? screen->screenName() : std::string(),
                       recentUsersViewControllers_.size());
}

void DVYSetupController::updateRecentUsersViewController(const DVYScreen& screen) {
    auto it = std::ranges::find(notUpdatedRecentUsersViewControllers_, screen);
    if (it == notUpdatedRecentUsersViewControllers_.end()) return;
    notUpdatedRecentUsersViewControllers_.erase(it);
    if (auto* viewing = dynamic_cast<DVYRecentUsersViewing*>(screen.get())) viewing->update();
}

bool DVYSetupController::markRecentUsersScreensForUpdate(const DVYScreen& top) {
    uiBehavior().debug("Update recent user view controllers if needed.");
    if (!DVYRosterhub::sharedInstance().hasStudents() && !hasRecentUsers()) {
        reset();
        return false;
    }
    uiBehavior().debug("Recent User View Controller count: %lu", recentUsersViewControllers_.size());
    for (const auto& screen : recentUsersViewControllers_) {
        uiBehavior().debug("Recent User View Controller: %@", screen->screenName());
        if (std::ranges::find(notUpdatedRecentUsersViewControllers_, screen) == notUpdatedRecentUsersViewControllers_.end())
            notUpdatedRecentUsersViewControllers_.push_back(screen);
        if (screen == top) {
            uiBehavior().notice("Updating the top view controller to reflect the user list update.");
            updateRecentUsersViewController(screen);
        }
    }
    return true;
}

