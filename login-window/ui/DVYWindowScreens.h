// The assigned student's welcome screen (the getting-ready screen is DVYGettingReadyViewController).
#pragma once

#include "DVYGettingReadyViewController.h"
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



// The login window's texts ("SIGN_IN", "GUEST", ...) come from DVYLocalizedString.
