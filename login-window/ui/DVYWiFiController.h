// The Wi-Fi picker's screen, made once and reused: the network list with a
// "Done" button that is off while a join runs.
//
//   auto screen = DVYWiFiController::sharedController().viewController();
//
// Main thread.
#pragma once

#include "DVYWiFiNetworkListViewController.h"
#include "Foundation/NotificationCenter.h"
#include "UI/NavigationItem.h"

#include <memory>

class DVYWiFiController {
public:
    static DVYWiFiController& sharedController();
    explicit DVYWiFiController(std::shared_ptr<vorn::network::WiFiManagerClient> client);
    ~DVYWiFiController();

    std::shared_ptr<DVYWiFiNetworkListViewController> viewController();
    const std::shared_ptr<vorn::ui::BarButtonItem>& doneButton() const { return done_; }
    void done();

private:
    std::shared_ptr<vorn::network::WiFiManagerClient> client_;
    std::shared_ptr<DVYWiFiNetworkListViewController> viewController_;
    std::shared_ptr<vorn::ui::BarButtonItem> done_;
    vorn::NotificationCenter::ObserverToken started_, finished_;
};
