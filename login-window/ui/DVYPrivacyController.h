// The delegate of every privacy footer: learn-more opens the managed-devices
// explanation as pop-up kind 1.
//
//   footer->setDelegate(DVYPrivacyController::sharedController());
//
// Main thread.
#pragma once

#include "DVYPrivacyView.h"

#include <memory>

class DVYPrivacyController final : public DVYPrivacyViewDelegate {
public:
    static std::shared_ptr<DVYPrivacyController> sharedController();
    void moreInfoButtonPressed(vorn::ui::Button& sender) override;
};
