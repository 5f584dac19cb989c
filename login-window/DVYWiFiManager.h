// Wi-Fi for the login window: forced on, auto-joining known networks,
// failed networks never blacklisted; again whenever the Wi-Fi service
// restarts. Also opens the Wi-Fi picker pop-up.
//
//   DVYWiFiManager::sharedInstance().enableWiFi();     // any thread
#pragma once

#include "Network/WiFiManagerClient.h"

#include <functional>
#include <memory>

class DVYWiFiManager {
public:
    static DVYWiFiManager& sharedInstance();
    // A manager over the given client (none: Wi-Fi is not there); tests make their own.
    explicit DVYWiFiManager(std::shared_ptr<vorn::network::WiFiManagerClient> client);
    ~DVYWiFiManager();

    void enableWiFi();
    void showWiFiPicker();
    // Where the picker is asked for (the pop-up controller, set by the window).
    static void setWiFiPickerPresenter(std::function<void()> presenter);
    const std::shared_ptr<vorn::network::WiFiManagerClient>& client() const { return mWiFiManager_; }

private:
    std::shared_ptr<vorn::network::WiFiManagerClient> mWiFiManager_;
};
