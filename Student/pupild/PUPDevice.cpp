#include "PUPDevice.h"

#include <algorithm>

#include "PUPDeviceIdentifierProvider.h"
#include "PUPDevice_Vorn.h"
#include "PUPLocalePropertyProvider.h"
#include "PUPLoginStatePropertyProvider.h"
#include "PUPMediaRouteAdditions.h"
#include "PUPNamePropertyProvider.h"
#include "PUPStaticPropertyProvider.h"
#include "PUPSupervisedPropertyProvider.h"

#include "DeviceServices/DSConstants.h"
#include "DeviceServices/DSHomeScreenServices.h"
#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "KIP/SystemNotificationCenter.h"
#include "Foundation/Immortal.h"
#include "Foundation/UUID.h"
#include "OrvelleKit/OVKConstants.h"

#include <mutex>
#include <set>
#include <unistd.h>

PUPDevice::PUPDevice(std::string identifier, ProviderList providers)
    : OVKDevice(std::move(identifier)), providerList_(std::move(providers)) {
    for (const auto& provider : providerList_) {
        VORN_PARAMETER_ASSERT_NAMED(provider && OVKDevice::isPropertyKey(provider->key()), "provider");
        providersByKey_[provider->key()] = provider;
    }
    // The identifier has no provider: it is the device's own, given at creation.
    setValueForKey(OVKDeviceIdentifierKey, this->identifier());
}

PUPDevice::~PUPDevice() {
    VORN_ASSERT(observerCount_ == 0, "PUPDevice cannot be deallocated while clients are still observing changes.");
    strevaBrowseExpirationTimer_.cancel();
}

const std::shared_ptr<PUPDeviceIdentifierProvider>& PUPDevice::deviceIdentifierProvider() {
    static const auto provider = std::make_shared<PUPDeviceIdentifierProvider>();
    return provider;
}

const std::shared_ptr<PUPStaticPropertyProvider>& PUPDevice::trustedExchangeIdentifierProvider() {
    // New in every process and never stored.
    static const auto provider =
        std::make_shared<PUPStaticPropertyProvider>(OVKDeviceTrustedExchangeIdentifierKey, vorn::UUID::random().uuidString());
    return provider;
}

const PUPDevice::ProviderList& PUPDevice::providers() {
    static const ProviderList list = {
        std::make_shared<PUPLoginStatePropertyProvider>(),
        std::make_shared<PUPNamePropertyProvider>(),
        deviceIdentifierProvider()->serialNumberProvider(),
        trustedExchangeIdentifierProvider(),
        std::make_shared<PUPSupervisedPropertyProvider>(),
        std::make_shared<PUPLocalePropertyProvider>(),
    };
    return list;
}

const std::shared_ptr<PUPDevice_Vorn>& PUPDevice::currentDevice() {
    static const vorn::Immortal<std::shared_ptr<PUPDevice_Vorn>> device([] {
        const auto& identifier = deviceIdentifierProvider()->deviceIdentifierProvider();
        VORN_ASSERT(identifier->key() == OVKDeviceIdentifierKey, "The device identifier provider vends the wrong key. Expected %@, found %@",
                    OVKDeviceIdentifierKey, identifier->key());
        auto value = identifier->value();
        const auto* text = value.asString();
        VORN_ASSERT(text != nullptr, "The device identifier is not a string");
        return std::make_shared<PUPDevice_Vorn>(*text);
    }());
    // Never destroyed: sessions and tokens may still use it while the process exits.
    return device.value;
}

bool PUPDevice::isUnreportedPropertyKey(const std::string& key) { return key == OVKDeviceManagementLockPasscodeKey; }

// MARK: - Observation

void PUPDevice::startObservingChanges() {
    VORN_ASSERT_MAIN_THREAD();
    if (observerCount_++ > 0) return;
    for (const auto& [key, provider] : providersByKey_) {
        std::weak_ptr<PUPDevicePropertyProviding> weak = provider;
        auto token = provider->addValueObserver(true, [this, weak] {
            if (auto p = weak.lock()) providerValueDidChange(*p);
        });
        providerObservations_.emplace_back(provider, token);
    }
    for (const auto& [key, provider] : providersByKey_)
        if (provider->implementsUpdating()) provider->beginUpdating();
    beginFollowingScreenSaver();
}

void PUPDevice::beginFollowingScreenSaver() {
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(
        vorn::kDSScreenSaverNotificationName, nullptr, [weak = weak_from_this()](const vorn::SystemNotification&) {
            auto update = [weak] {
                auto self = weak.lock();
                if (self && self->isObserving()) self->screenSaverActive.set(vorn::DSHomeScreenServices::isScreenSaverActive());
            };
            if (vorn::RunLoop::isMainThread()) update();
            else vorn::DispatchQueue::main().async(update);
        });
    if (token) screenSaverToken_ = *token;
    screenSaverActive.set(vorn::DSHomeScreenServices::isScreenSaverActive());
}

void PUPDevice::stopObservingChanges() {
    VORN_ASSERT_MAIN_THREAD();
    VORN_ASSERT(observerCount_ > 0, "Stop observing device changes called more than start observing changes");
    if (--observerCount_ > 0) return;
    for (const auto& [key, provider] : providersByKey_)
        if (provider->implementsUpdating()) provider->endUpdating();
    for (auto& [provider, token] : providerObservations_) provider->removeValueObserver(token);
    providerObservations_.clear();
    if (screenSaverToken_) (void)vorn::SystemNotificationCenter::shared().cancel(*screenSaverToken_);
    screenSaverToken_.reset();
    nilOutAllProperties();
    screenSaverActive.set(false);
}

void PUPDevice::providerValueDidChange(const PUPDevicePropertyProviding& provider) {
    setValueForKey(provider.key(), provider.value());
}

void PUPDevice::nilOutAllProperties() {
    for (const auto& [key, provider] : providersByKey_) {
        const auto& current = valueForKey(key);
        if (current.isBool()) setValueForKey(key, false);
        else if (current.isInteger()) setValueForKey(key, std::int64_t(0));
        else if (current.isReal()) setValueForKey(key, 0.0);
        else setValueForKey(key, vorn::Value());
    }
}

// MARK: - Streva routes

void PUPDevice::browseForPickableStrevaRoutes() {
    VORN_ASSERT_MAIN_THREAD();
    if (strevaBrowseExpirationTimer_.isValid()) {
        strevaBrowseExpirationTimer_.cancel();
    } else if (!routingController_) {
        char name[256] = "pupild";
        if (auto length = ::readlink("/proc/self/exe", name, sizeof name - 1); length > 0) {
            name[length] = 0;
            std::string path(name);
            std::snprintf(name, sizeof name, "%s", path.substr(path.rfind('/') + 1).c_str());
        }
        routingController_ = vorn::DSRoutingController::make(std::string(name) + "-routingController");
        routingController_->setDiscoveryMode(3);
        routingController_->setDelegate(std::weak_ptr<vorn::DSRoutingControllerDelegate>(
            std::shared_ptr<vorn::DSRoutingControllerDelegate>(shared_from_this(), this)));
        updateAvailableRoutesWithRoutingController(*routingController_);
    }
    strevaBrowseExpirationTimer_ = vorn::RunLoop::main().after(kStrevaBrowseInterval, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->strevaBrowseExpirationTimerDidFire();
    });
}

void PUPDevice::strevaBrowseExpirationTimerDidFire() {
    strevaBrowseExpirationTimer_ = {};
    if (routingController_) routingController_->setDelegate({});
    routingController_.reset();
    availableStrevaRoutes = std::nullopt;
}

void PUPDevice::routingControllerAvailableRoutesDidChange(vorn::DSRoutingController& controller) {
    VORN_ASSERT_MAIN_THREAD();
    updateAvailableRoutesWithRoutingController(controller);
}

void PUPDevice::updateAvailableRoutesWithRoutingController(vorn::DSRoutingController& controller) {
    auto routes = controller.availableRoutes();
    if (!routes) return;
    std::set<vorn::Value, decltype([](const vorn::Value& a, const vorn::Value& b) { return a.description() < b.description(); })> next;
    for (const auto& route : *routes)
        for (auto& description : PUPMediaRouteAdditions::routeDescriptions(route)) next.insert(std::move(description));
    if (const auto& current = availableStrevaRoutes.get()) {
        decltype(next) now(current->begin(), current->end());
        if (now.size() == next.size() && std::equal(now.begin(), now.end(), next.begin())) return;
    }
    availableStrevaRoutes = vorn::Array(next.begin(), next.end());
}

// MARK: - The event recorder's view

std::uint64_t PUPDevice::lockState() const {
    const auto* state = valueForKey(OVKDeviceLockStateKey).asInteger();
    return state && *state > 0 ? std::uint64_t(*state) : 0;
}

bool PUPDevice::isApplicationOpen(const std::string& bundleIdentifier) const {
    auto apps = allOpenApplications();
    return apps && std::find(apps->begin(), apps->end(), bundleIdentifier) != apps->end();
}

std::optional<std::vector<std::string>> PUPDevice::allOpenApplications() const {
    const auto* list = valueForKey(OVKDeviceAllOpenApplicationsKey).asArray();
    if (!list) return std::nullopt;
    std::vector<std::string> apps;
    for (const auto& item : *list)
        if (const auto* text = item.asString()) apps.push_back(*text);
    return apps;
}

std::uint64_t PUPDevice::platform() const {
    const auto* value = valueForKey(OVKDevicePlatformKey).asInteger();
    return value && *value > 0 ? std::uint64_t(*value) : 0;
}

vorn::ObservationToken PUPDevice::addObserverForKeyPath(const std::string& keyPath, bool initial, std::function<void()> didChange) {
    static int context;
    if (keyPath == kScreenSaverActiveKeyPath)
        return screenSaverActive.addObserver(&context, initial ? vorn::ObservingOptions::Initial : vorn::ObservingOptions::None,
                                             [didChange = std::move(didChange)](const auto&) { didChange(); });
    auto key = OVKDevice::propertyKeyForKeyPath(keyPath);
    VORN_PARAMETER_ASSERT_NAMED(key.has_value(), "keyPath");
    return property(*key).addObserver(&context, initial ? vorn::ObservingOptions::Initial : vorn::ObservingOptions::None,
                                      [didChange = std::move(didChange)](const auto&) { didChange(); });
}

void PUPDevice::removeObserverForKeyPath(const std::string& keyPath, vorn::ObservationToken token) {
    if (keyPath == kScreenSaverActiveKeyPath) return screenSaverActive.removeObserver(token);
    if (auto key = OVKDevice::propertyKeyForKeyPath(keyPath)) property(*key).removeObserver(token);
}
