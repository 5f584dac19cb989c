// The assigned student's welcome screen and the getting-ready screen.
#pragma once

#include "DVYMajorViewController.h"
#include "DVYPaneHeaderView.h"
#include "DVYLocalizedString.h"
#include "DVYSetupController.h"
#include "DVYWindowSetupController.h"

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


// The login window's texts ("SIGN_IN", "GUEST", ...) come from DVYLocalizedString.
