// The view-stack choice the view-stack code asks for. The choice itself
// (classes, recent users, the assigned student) is DVYSetupController's; this
// interface is what the gating and the start-up rely on, and the stand-in
// below answers a sign-in root screen until the full choice is built.
#pragma once

#include "DVYNavigationViewControllerProtocol.h"

#include <functional>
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
    virtual bool hasRecentUsers() { return !loginServiceRecentUsers().empty(); }
    virtual DVYScreen viewControllerOnTopOfRootViewController() { return nullptr; }
    // The choice's reading of the roster and the login service's recent
    // users; every answer is derived anew on each call.
    //   class-configuration state: 0 no classes and no students, 1 two or more
    //   classes, 2 one class, 3 students but no classes; flow = 2 x state + (recent users ? 1 : 0).
    virtual int classConfigState() const;
    int recentUserState() { return hasRecentUsers() ? 1 : 0; }
    int viewControllerStackFlow() { return 2 * classConfigState() + recentUserState(); }
    // The login service's recent users (device user records), as last fetched.
    static void setRecentUsersSource(std::function<LYUserArray()> source);
    static LYUserArray loginServiceRecentUsers();
    // The recent users a recent-user grid shows: without a class configuration
    // as listed; with one, auditors dropped and roster students in their users' places.
    virtual std::shared_ptr<const LYUserArray> recentUsers();
    virtual bool haveStudentsWithNoClasses() { return classConfigState() == 3; }
    // The n most recently logged in (by last login, newest first) when there
    // are more than n, else all in the service's order; empty when none.
    virtual LYUserArray mostRecentLoggedInUsersWithCount(std::int64_t count);
    virtual std::string classFooterButtonTitle();

    // The first recent user logged out by an error: with managed credentials
    // (a password screen) or without (an alert). Reading consumes nothing.
    std::shared_ptr<LYUser> userWithLogoutError(bool managedCredentials);
    // What the gate calls once it applied a stack, and once it presented the
    // logout-error alert: each clears the error it showed, counted once.
    virtual void didApplyViewControllerStack(const DVYScreenStack& stack);
    virtual void didPresentLogoutErrorAlert();

    // The registered recent-users screens; a screen registered below the top
    // refreshes when it is next about to appear.
    virtual void updateRecentUsersViewController(const DVYScreen& screen);
    std::size_t flaggedRecentUsersViewControllerCount() const { return recentUsersViewControllers_.size(); }
    void reset();

protected:
    void addRecentUsersScreen(const DVYScreen& screen);
    void removeRecentUsersScreen(const DVYScreen& screen);
    // Marks every registered screen for a refresh and refreshes the top one;
    // false (and the lists emptied) when there is nothing left to show them for.
    bool markRecentUsersScreensForUpdate(const DVYScreen& top);

private:
    void consumeLogoutError(const std::shared_ptr<LYUser>& user);
    std::vector<DVYScreen> notUpdatedRecentUsersViewControllers_;
    std::vector<DVYScreen> recentUsersViewControllers_;
};

// A screen that refreshes its users when the stack choice asks.
class DVYRecentUsersViewing {
public:
    virtual ~DVYRecentUsersViewing() = default;
    virtual void update() = 0;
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
