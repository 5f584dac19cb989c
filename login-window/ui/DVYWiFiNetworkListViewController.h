// The Wi-Fi network list shown by the Wi-Fi picker: the networks in range
// (a lock for secure ones) and a network-settings row; tapping one joins it.
// It posts DVYWiFiNetworkJoinDidStartNotification and
// DVYWiFiNetworkJoinDidFinishNotification around each join.
//
// Main thread.
#pragma once

#include "DVYViewController.h"
#include "Network/WiFiManagerClient.h"
#include "UI/Button.h"
#include "UI/Label.h"

#include <memory>
#include <vector>

inline constexpr const char* DVYWiFiNetworkJoinDidStartNotification = "DVYWiFiNetworkJoinDidStartNotification";
inline constexpr const char* DVYWiFiNetworkJoinDidFinishNotification = "DVYWiFiNetworkJoinDidFinishNotification";

class DVYWiFiNetworkListViewController final : public DVYViewController {
public:
    explicit DVYWiFiNetworkListViewController(std::shared_ptr<vorn::network::WiFiManagerClient> client);

    void setShowNetworkSettings(bool shows) { showNetworkSettings_ = shows; }
    void startScanning();
    void joinNetwork(const std::string& ssid);
    const std::vector<std::shared_ptr<vorn::ui::Button>>& networkRows() const { return rows_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<vorn::network::WiFiManagerClient> client_;
    bool showNetworkSettings_ = false;
    std::shared_ptr<vorn::ui::Label> title_, status_;
    std::vector<std::shared_ptr<vorn::ui::Button>> rows_;
};
