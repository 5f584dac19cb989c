#include "DVYWiFiManager.h"

#include "DVYLog.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"

#include <mutex>

namespace {
const vorn::Logger& log() { return DVYLog(DVYLogCategory::WiFi); }

std::mutex presenterMutex;
std::function<void()>& presenter() {
    static std::function<void()> p;
    return p;
}
}  // namespace

DVYWiFiManager& DVYWiFiManager::sharedInstance() {
    static DVYWiFiManager* manager = new DVYWiFiManager(vorn::network::WiFiManagerClient::make());  // for the process
    return *manager;
}

DVYWiFiManager::DVYWiFiManager(std::shared_ptr<vorn::network::WiFiManagerClient> client) : mWiFiManager_(std::move(client)) {
    if (!mWiFiManager_) return;
    mWiFiManager_->setClientType(2);
    // Scheduled on the main run loop, whichever thread made the manager.
    auto schedule = [client = mWiFiManager_, this] {
        client->setServerRestartCallback([this] {
            log().notice("_WiFiManagerClientServerRestartedCallback");
            enableWiFi();
        });
    };
    if (vorn::RunLoop::isMainThread()) schedule();
    else vorn::DispatchQueue::main().async(schedule);
}

DVYWiFiManager::~DVYWiFiManager() {
    if (mWiFiManager_) mWiFiManager_->setServerRestartCallback(nullptr);
}

void DVYWiFiManager::enableWiFi() {
    log().notice("Enabling WiFi");
    if (!mWiFiManager_) return;
    auto& client = *mWiFiManager_;
    auto allow = client.property("AllowEnable");
    if (!allow || !allow->isBool() || !allow->boolValue()) {
        log().notice("WiFi is not enabled; overriding....");
        if (!client.setProperty("AllowEnable", vorn::Value(true))) log().notice("Failed to re-enable WiFi");
    }
    log().notice("Powering on WiFi....");
    client.setPower(true);
    auto blacklist = client.property("DisableBlacklist");
    if (!blacklist || (blacklist->isNumber() && !blacklist->boolValue()) || (blacklist->isBool() && !blacklist->boolValue())) {
        log().debug("Disabling WiFi blacklisting...");
        client.setProperty("DisableBlacklist", vorn::Value(true));
    } else {
        log().debug("WiFi blacklisting disabled: %{private}@", *blacklist);
    }
    log().notice("Enabling Auto-Join state");
    client.enableUserAutoJoin();
}

void DVYWiFiManager::setWiFiPickerPresenter(std::function<void()> p) {
    std::lock_guard lock(presenterMutex);
    presenter() = std::move(p);
}

void DVYWiFiManager::showWiFiPicker() {
    std::function<void()> p;
    {
        std::lock_guard lock(presenterMutex);
        p = presenter();
    }
    if (p) vorn::DispatchQueue::main().async(p);
}
