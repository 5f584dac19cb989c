#include "Network/WiFiManagerClient.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"

namespace vorn::network {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.network", "WiFi");
    return logger;
}
}  // namespace

std::string WiFiManagerClient::statePath() { return VornRoot::systemFolder() + "/Library/Network/WiFi.plist"; }

std::shared_ptr<WiFiManagerClient> WiFiManagerClient::make() { return std::shared_ptr<WiFiManagerClient>(new WiFiManagerClient()); }

WiFiManagerClient::~WiFiManagerClient() {
    for (auto& join : joins_) join.cancel();
    if (restartToken_) SystemNotificationCenter::shared().cancel(*restartToken_);
}

Dictionary WiFiManagerClient::state() const {
    auto value = readPropertyListFile(statePath());
    if (value && value->asDictionary()) return *value->asDictionary();
    return {};
}

bool WiFiManagerClient::update(const std::function<void(Dictionary&)>& change) {
    Dictionary d = state();
    change(d);
    if (auto made = createDirectory(VornRoot::systemFolder() + "/Library/Network", 0755); !made) return false;
    if (auto written = writePropertyListFile(statePath(), Value(d)); !written) {
        log().error("Cannot write the Wi-Fi state: %@", written.error());
        return false;
    }
    return true;
}

std::optional<Value> WiFiManagerClient::property(const std::string& key) const {
    const Dictionary d = state();
    const Dictionary* properties = d.dictionary("Properties");
    if (!properties) return std::nullopt;
    if (const Value* v = properties->find(key)) return *v;
    return std::nullopt;
}

bool WiFiManagerClient::setProperty(const std::string& key, Value value) {
    // A scripted refusal stands for a manager that does not take the property.
    if (state().boolValue("RefuseProperties")) return false;
    return update([&](Dictionary& d) {
        Dictionary properties = d.dictionary("Properties") ? *d.dictionary("Properties") : Dictionary{};
        properties.set(key, std::move(value));
        d.set("Properties", std::move(properties));
    });
}

bool WiFiManagerClient::isPowered() const { return state().boolValue("Power"); }
bool WiFiManagerClient::setPower(bool on) { return update([on](Dictionary& d) { d.set("Power", on); }); }
bool WiFiManagerClient::isUserAutoJoinEnabled() const { return state().boolValue("UserAutoJoin"); }
bool WiFiManagerClient::enableUserAutoJoin() { return update([](Dictionary& d) { d.set("UserAutoJoin", true); }); }

void WiFiManagerClient::setServerRestartCallback(std::function<void()> callback) {
    if (restartToken_) SystemNotificationCenter::shared().cancel(*restartToken_);
    restartToken_.reset();
    if (!callback) return;
    auto token = SystemNotificationCenter::shared().registerObserver(kWiFiRestartedNotification, nullptr,
                                                                     [callback](const SystemNotification&) { callback(); });
    if (token) restartToken_ = *token;
    else log().error("Cannot observe the Wi-Fi service's restarts: %@", token.error());
}

std::vector<WiFiNetwork> WiFiManagerClient::scanNetworks() const {
    std::vector<WiFiNetwork> networks;
    const Dictionary d = state();
    if (const Array* list = d.array("Networks"))
        for (const auto& entry : *list)
            if (const Dictionary* n = entry.asDictionary(); n && n->string("SSID"))
                networks.push_back({*n->string("SSID"), n->boolValue("Secure"), n->integer("Strength")});
    return networks;
}

void WiFiManagerClient::joinNetwork(const std::string& ssid, std::function<void(std::optional<Error>)> completion) {
    const Dictionary d = state();
    std::optional<Dictionary> found;
    if (const Array* list = d.array("Networks"))
        for (const auto& entry : *list)
            if (const Dictionary* n = entry.asDictionary(); n && n->string("SSID") == ssid) found = *n;
    const double seconds = found ? found->real("JoinSeconds").value_or(1.0) : 0;
    std::weak_ptr<WiFiManagerClient> weak = weak_from_this();
    joins_.push_back(RunLoop::main().after(seconds, [weak, ssid, found, completion] {
        auto self = weak.lock();
        if (!self) return;
        if (!found) return completion(Error(kWiFiErrorDomain, 1, Dictionary{{kLocalizedDescriptionKey, "no such network"}}));
        if (auto code = found->number("JoinError"); code && *code != 0) return completion(Error(kWiFiErrorDomain, *code));
        self->update([&](Dictionary& state) { state.set("CurrentNetwork", ssid); });
        completion(std::nullopt);
    }));
}

std::optional<std::string> WiFiManagerClient::currentNetwork() const { return state().string("CurrentNetwork"); }

}  // namespace vorn::network
