// The base of the daemon's device: one observable value per device property
// key (OVKDevice…Key in OVKConstants.h), an identifier, and the pickable Streva
// routes. Subclasses (the daemon's device) set the values; observers follow
// them by key.
//
//   auto device = std::make_shared<OVKDevice>("8C1F…");
//   device->property(OVKDeviceNameKey).addObserver(&kContext, ObservingOptions::New, [](auto& change) { ... });
//   device->setValueForKey(OVKDeviceNameKey, "Room 4 Vessa");
//   vorn::Value name = device->valueForKey(OVKDeviceNameKey);   // null for a key not set
//
// Main thread only. An unknown key is a programming error (parameter assertion).
#pragma once

#include "OrvelleKit/OVKConstants.h"

#include "Foundation/Error.h"
#include "Foundation/Observable.h"
#include "Foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OVKDevice {
public:
    explicit OVKDevice(std::string identifier);
    virtual ~OVKDevice() = default;
    OVKDevice(const OVKDevice&) = delete;
    OVKDevice& operator=(const OVKDevice&) = delete;

    static const std::vector<std::string>& allPropertyKeys();
    static bool isPropertyKey(const std::string& key);
    // The key-value names operations observe the device by ("lockState",
    // "appLocked", "primaryOpenApplication", "screenState") name their property
    // keys; "screenSaverActive" has no property key (screenSaverActive). Other
    // names are property keys themselves.
    static std::optional<std::string> propertyKeyForKeyPath(std::string_view keyPath);
    static constexpr const char* kScreenSaverActiveKeyPath = "screenSaverActive";

    const std::string& identifier() const { return identifier_; }
    vorn::Observable<vorn::Value>& property(const std::string& key);
    const vorn::Value& valueForKey(const std::string& key) const;
    // The value of a key path or property key; an unknown name is an error
    // (OrvelleKit error 2, kOVKInvalidParameterErrorKey = the name), not a crash.
    vorn::Expected<vorn::Value> checkedValueForKeyPath(std::string_view keyPath) const;
    void setValueForKey(const std::string& key, vorn::Value value);
    // The values of the keys asked for that have one.
    vorn::Dictionary valuesForKeys(const std::vector<std::string>& keys) const;

    // "screenSaverActive": whether a screen saver covers the screen (no property key).
    vorn::Observable<bool> screenSaverActive{false};
    bool isScreenSaverActive() const { return screenSaverActive.get(); }

    // The route descriptions of a browse for pickable routes; none while not browsing.
    vorn::Observable<std::optional<vorn::Array>> availableStrevaRoutes;

private:
    std::string identifier_;
    std::map<std::string, std::unique_ptr<vorn::Observable<vorn::Value>>, std::less<>> properties_;
};
