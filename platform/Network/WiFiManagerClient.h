// The simulated Wi-Fi manager as its clients see it, with its state in
// <root>/system/Library/Network/WiFi.plist: properties ("AllowEnable",
// "DisableBlacklist", ...), power, user auto-join, the networks in range and
// how each answers a join (scripted: "Networks", an array of {"SSID",
// "Secure", "Strength", "JoinSeconds", "JoinError"}). A restart of the
// service is announced system-wide ("com.quorvin.network.wifi.restarted").
//
//   auto client = WiFiManagerClient::make();
//   client->setProperty("AllowEnable", true);
//   client->setPower(true);
//   client->joinNetwork("School", [](std::optional<Error> e) { ... });   // after its JoinSeconds on the run loop's clock
//
// Main thread.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::network {

inline constexpr const char* kWiFiRestartedNotification = "com.quorvin.network.wifi.restarted";
inline constexpr const char* kWiFiErrorDomain = "com.quorvin.network.wifi";

struct WiFiNetwork {
    std::string ssid;
    bool secure = false;
    std::int64_t strength = 0;  // 0...3 bars
};

class WiFiManagerClient : public std::enable_shared_from_this<WiFiManagerClient> {
public:
    static std::string statePath();
    static std::shared_ptr<WiFiManagerClient> make();
    ~WiFiManagerClient();

    // The client type the manager serves (2: the login window's kind).
    void setClientType(std::int64_t type) { clientType_ = type; }
    std::int64_t clientType() const { return clientType_; }
    std::optional<Value> property(const std::string& key) const;
    bool setProperty(const std::string& key, Value value);
    bool isPowered() const;
    bool setPower(bool on);
    bool isUserAutoJoinEnabled() const;
    bool enableUserAutoJoin();
    void setServerRestartCallback(std::function<void()> callback);

    std::vector<WiFiNetwork> scanNetworks() const;
    // Joins after the network's scripted time; its scripted error, if any, or an error for an unknown name.
    void joinNetwork(const std::string& ssid, std::function<void(std::optional<Error>)> completion);
    std::optional<std::string> currentNetwork() const;

private:
    WiFiManagerClient() = default;
    Dictionary state() const;
    bool update(const std::function<void(Dictionary&)>& change);
    std::int64_t clientType_ = 0;
    std::optional<std::int32_t> restartToken_;
    std::vector<TimerHandle> joins_;
};

}  // namespace vorn::network
