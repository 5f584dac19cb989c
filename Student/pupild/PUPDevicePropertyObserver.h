// Watches every property of a device (new values only) and the per-course
// user-properties notification, and reports each change to its delegate.
//
//   auto observer = PUPDevicePropertyObserver::make(PUPDevice::currentDevice());
//   observer->setDelegate(daemon);
//
// Main thread only; the delegate hops to the main run loop before posting.
#pragma once

#include "PUPDevicePropertyObserverDelegate.h"

#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKDevice.h"

#include <memory>
#include <vector>

// Posted on the default center: {"CourseIdentifier": group string, "UserIsStudent": bool, "PropertiesByKey": {...}}.
inline constexpr const char* PUPUserPropertiesDidChangeNotificationName = "PUPUserPropertiesDidChangeNotificationName";

class PUPDevicePropertyObserver : public std::enable_shared_from_this<PUPDevicePropertyObserver> {
public:
    static std::shared_ptr<PUPDevicePropertyObserver> make(std::shared_ptr<OVKDevice> device);
    ~PUPDevicePropertyObserver();
    PUPDevicePropertyObserver(const PUPDevicePropertyObserver&) = delete;
    PUPDevicePropertyObserver& operator=(const PUPDevicePropertyObserver&) = delete;

    void setDelegate(std::weak_ptr<PUPDevicePropertyObserverDelegate> delegate) { delegate_ = std::move(delegate); }
    void studentImageDidChange(const vorn::Notification& notification);
    void delegateKey(const std::string& key, const vorn::Value& value, const std::optional<std::string>& course);

private:
    explicit PUPDevicePropertyObserver(std::shared_ptr<OVKDevice> device) : device_(std::move(device)) {}
    std::shared_ptr<OVKDevice> device_;
    std::weak_ptr<PUPDevicePropertyObserverDelegate> delegate_;
    std::vector<std::pair<std::string, vorn::ObservationToken>> registrations_;
    vorn::NotificationCenter::ObserverToken userProperties_;
};
