// The screens the window shows until the full stack choice is built: the
// assigned student's welcome screen and the getting-ready screen, and the
// stack choice that puts them above the sign-in root screen.
#pragma once

#include "DVYMajorViewController.h"
#include "DVYPaneHeaderView.h"
#include "DVYLocalizedString.h"
#include "DVYSetupController.h"

#include <cstdint>
#include <memory>

class DVYAssignedUserWelcomeViewController final : public DVYMajorViewController {
public:
    explicit DVYAssignedUserWelcomeViewController(std::shared_ptr<LYUser> user);
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::shared_ptr<LYUser> userForStatusBarDisplay() const override { return user_; }

private:
    std::shared_ptr<LYUser> user_;
    std::shared_ptr<DVYPaneHeaderView> header_;
};

class DVYGettingReadyViewController final : public DVYViewController {
public:
    explicit DVYGettingReadyViewController(std::int64_t titleType);
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::optional<bool> shouldAllowUIUpdate() const override { return false; }
    bool isGettingReadyViewController() const override { return true; }

private:
    std::int64_t titleType_;
    std::shared_ptr<DVYPaneHeaderView> header_;
};

class DVYWindowSetupController final : public DVYSetupController {
public:
    DVYScreenStack viewControllerStack() override;
    DVYScreenStack viewControllerStackForAssignedUser(const std::shared_ptr<LYUser>& user,
                                                      const std::shared_ptr<const LYClass>& inClass) override;
    std::optional<DVYAlert> alertForPossibleLogoutError() override { return std::nullopt; }
    DVYAlert alertForUserLimitReached() override;
    void addRecentUsersViewController(const DVYScreen&) override {}
    void removeRecentUsersViewController(const DVYScreen&) override {}
    void updateRecentUsersViewControllersIfNeeded() override {}
};

// The login window's texts ("SIGN_IN", "GUEST", ...) come from DVYLocalizedString.
