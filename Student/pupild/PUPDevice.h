// The process-wide device: one observable value per property key, fed by its
// providers while at least one client observes (a counted start and stop: the
// providers begin on 0 -> 1 and end on 1 -> 0, after which every number reads
// 0 and everything else none), plus a 5 s browse for pickable Streva routes.
//
//   auto device = PUPDevice::currentDevice();          // a PUPDevice_Vorn
//   device->startObservingChanges();                   // the values follow the device
//   device->valueForKey(OVKDeviceBatteryLevelKey);
//   device->stopObservingChanges();
//
// Main thread only. Observation tokens of sessions are the callers of start and
// stop; an unbalanced stop and destroying an observed device are programming errors.
#pragma once

#include "PUPDevicePropertyProviding.h"
#include "PUPEventRecorderDevice.h"

#include "DeviceServices/DSRoutingController.h"
#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKDevice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PUPDeviceIdentifierProvider;
class PUPDevice_Vorn;
class PUPStaticPropertyProvider;

class PUPDevice : public OVKDevice,
                  public PUPEventRecorderDevice,
                  public vorn::DSRoutingControllerDelegate,
                  public std::enable_shared_from_this<PUPDevice> {
public:
    using ProviderList = std::vector<std::shared_ptr<PUPDevicePropertyProviding>>;
    static constexpr double kStrevaBrowseInterval = 5.0;

    PUPDevice(std::string identifier, ProviderList providers);
    ~PUPDevice() override;

    static const std::shared_ptr<PUPDeviceIdentifierProvider>& deviceIdentifierProvider();
    static const std::shared_ptr<PUPStaticPropertyProvider>& trustedExchangeIdentifierProvider();
    // The platform-independent list, made once.
    static const ProviderList& providers();
    static const std::shared_ptr<PUPDevice_Vorn>& currentDevice();
    // Keys whose values are secrets: never answered to a fetch nor pushed.
    static bool isUnreportedPropertyKey(const std::string& key);

    const std::map<std::string, std::shared_ptr<PUPDevicePropertyProviding>>& providersByKey() const { return providersByKey_; }
    const ProviderList& providerList() const { return providerList_; }

    void startObservingChanges();
    void stopObservingChanges();
    void nilOutAllProperties();
    std::uint64_t observerCount() const { return observerCount_; }
    bool isObserving() const { return observerCount_ > 0; }

    void browseForPickableStrevaRoutes();
    bool isBrowsingForStrevaRoutes() const { return strevaBrowseExpirationTimer_.isValid(); }
    void strevaBrowseExpirationTimerDidFire();
    void routingControllerAvailableRoutesDidChange(vorn::DSRoutingController& controller) override;
    void updateAvailableRoutesWithRoutingController(vorn::DSRoutingController& controller);

    // What the event recorder reads.
    std::uint64_t lockState() const override;
    std::optional<std::vector<std::string>> allOpenApplications() const override;
    std::uint64_t platform() const override;
    bool isApplicationOpen(const std::string& bundleIdentifier) const;
    vorn::ObservationToken addObserverForKeyPath(const std::string& keyPath, bool initial, std::function<void()> didChange) override;
    void removeObserverForKeyPath(const std::string& keyPath, vorn::ObservationToken token) override;

private:
    void providerValueDidChange(const PUPDevicePropertyProviding& provider);
    void beginFollowingScreenSaver();

    std::uint64_t observerCount_ = 0;
    std::optional<std::int32_t> screenSaverToken_;
    vorn::TimerHandle strevaBrowseExpirationTimer_;
    std::shared_ptr<vorn::DSRoutingController> routingController_;
    ProviderList providerList_;
    std::map<std::string, std::shared_ptr<PUPDevicePropertyProviding>> providersByKey_;
    std::vector<std::pair<std::shared_ptr<PUPDevicePropertyProviding>, vorn::ObservationToken>> providerObservations_;
};
