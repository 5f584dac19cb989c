#include "DVYWiFiController.h"

#include "DVYLog.h"
#include "DVYWiFiManager.h"

DVYWiFiController& DVYWiFiController::sharedController() {
    static DVYWiFiController* controller = new DVYWiFiController(DVYWiFiManager::sharedInstance().client());  // for the process
    return *controller;
}

DVYWiFiController::DVYWiFiController(std::shared_ptr<vorn::network::WiFiManagerClient> client) : client_(std::move(client)) {}

DVYWiFiController::~DVYWiFiController() {
    vorn::NotificationCenter::defaultCenter().removeObserver(started_);
    vorn::NotificationCenter::defaultCenter().removeObserver(finished_);
}

std::shared_ptr<DVYWiFiNetworkListViewController> DVYWiFiController::viewController() {
    if (viewController_) return viewController_;
    viewController_ = std::make_shared<DVYWiFiNetworkListViewController>(client_);
    viewController_->setShowNetworkSettings(true);
    done_ = std::make_shared<vorn::ui::BarButtonItem>("Done", vorn::ui::BarButtonItemStyle::Done, [this](vorn::ui::BarButtonItem&) { done(); });
    done_->setEnabled(true);
    viewController_->navigationItem().setRightBarButtonItem(done_);
    auto& center = vorn::NotificationCenter::defaultCenter();
    started_ = center.addObserver(DVYWiFiNetworkJoinDidStartNotification, nullptr, [this](const vorn::Notification&) {
        DVYLog(DVYLogCategory::WiFiUIBehavior).notice("WiFi network join started");
        done_->setEnabled(false);
    });
    finished_ = center.addObserver(DVYWiFiNetworkJoinDidFinishNotification, nullptr, [this](const vorn::Notification&) {
        DVYLog(DVYLogCategory::WiFiUIBehavior).notice("WiFi network join finished");
        done_->setEnabled(true);
    });
    viewController_->startScanning();
    return viewController_;
}

void DVYWiFiController::done() {
    if (viewController_) viewController_->dismissViewController(true);
}
