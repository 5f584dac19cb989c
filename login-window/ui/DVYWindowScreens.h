// The getting-ready screen (the welcome screens are DVYAssignedStudentViewController and DVYAnonymousViewController).
#pragma once

#include "DVYMajorViewController.h"
#include "DVYPaneHeaderView.h"
#include "DVYLocalizedString.h"
#include "DVYSetupController.h"
#include "DVYWindowSetupController.h"

#include <cstdint>
#include <memory>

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
