// The view-stack choice the view-stack code asks for. The choice itself
// (classes, recent users, the assigned student) is DVYSetupController's; this
// interface is what the gating and the start-up rely on, and the stand-in
// below answers a sign-in root screen until the full choice is built.
#pragma once

#include "DVYNavigationViewControllerProtocol.h"

#include <optional>
#include <string>
#include <utility>

class LYClass;

struct DVYAlert {
    std::string title;
    std::string message;
};

class DVYSetupController {
public:
    virtual ~DVYSetupController() = default;
    static DVYSetupController& sharedController();
    // Another choice (the window's screens, or a test's); nullptr: the stand-in again.
    static void setSharedController(DVYSetupController* controller);

    virtual DVYScreenStack viewControllerStack() = 0;
    virtual DVYScreenStack viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>& user,
                                                              const std::shared_ptr<const LYClass>& inClass) = 0;
    virtual std::optional<DVYAlert> alertForPossibleLogoutError() = 0;
    virtual DVYAlert alertForUserLimitReached() = 0;
    virtual void addRecentUsersViewController(const DVYScreen& screen) = 0;
    virtual void removeRecentUsersViewController(const DVYScreen& screen) = 0;
    virtual void updateRecentUsersViewControllersIfNeeded() = 0;
    // Whether the login service lists recent users, and the screen the root
    // screen's bottom-left button opens (the recent users or the class
    // roster); nullptr when there is none.
    virtual bool hasRecentUsers() { return false; }
    virtual DVYScreen viewControllerOnTopOfRootViewController() { return nullptr; }
    // The recent users a recent-user grid shows, and the hook it calls each
    // time it appears (a grid registered below the top refreshes then).
    virtual std::shared_ptr<const LYUserArray> recentUsers() { return std::make_shared<const LYUserArray>(); }
    virtual void updateRecentUsersViewController(const DVYScreen&) {}
    // The class roster table's questions: students but no classes (flows 6
    // and 7), the most recent of the recent users, the class grid's button.
    virtual bool haveStudentsWithNoClasses();
    virtual LYUserArray mostRecentLoggedInUsersWithCount(std::int64_t) { return {}; }
    virtual std::string classFooterButtonTitle() { return {}; }
};

// A named screen with fixed hooks: the stand-in's screens, and tests'.
class DVYPlainScreen : public DVYNavigationViewControllerProtocol {
public:
    explicit DVYPlainScreen(std::string name) : name_(std::move(name)) {}
    std::string screenName() const override { return name_; }
    std::shared_ptr<LYUser> user;  // the assigned student, for its welcome screen
private:
    std::string name_;
};
