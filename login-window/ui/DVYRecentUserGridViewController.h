// The grid of the users who signed in recently: it refills itself from the
// view-stack choice whenever it appears, and leaves through its bottom-left
// button only while the user limit allows a new user.
//
//   auto grid = DVYRecentUserGridViewController::make();
//   grid->update();   // the choice's recent users
//
// Main thread only.
#pragma once

#include "DVYSetupController.h"
#include "DVYUserGridViewController.h"

class DVYRecentUserGridViewController : public DVYUserGridViewController, public DVYRecentUsersViewing {
public:
    static std::shared_ptr<DVYRecentUserGridViewController> make();
    DVYRecentUserGridViewController() : DVYUserGridViewController("DVYRecentUserGridView") {}

    void update() override;
    bool adoptsRecentUsersViewing() const override { return true; }
    void bottomLeftVibrantButtonTapped() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
