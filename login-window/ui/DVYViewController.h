// The base of the login window's screens: a controller of the UI toolkit
// that shows while the device is locked and answers the view-stack hooks.
#pragma once

#include "DVYNavigationViewControllerProtocol.h"
#include "UI/ViewController.h"

class DVYViewController : public vorn::ui::ViewController, public DVYNavigationViewControllerProtocol {
public:
    explicit DVYViewController(std::string name) : name_(std::move(name)) {}
    std::string screenName() const override { return name_; }
    std::optional<bool> platformShouldAutorotate() const override { return shouldAutorotate(); }
    void loadView() override;
    bool canShowWhileLocked() const override { return true; }

private:
    std::string name_;
};
