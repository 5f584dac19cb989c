// The media-remote service's routing controller: the routes it can see
// (State.plist "Routes") while its discovery mode is above 0, and a delegate
// told on the main run loop when they change (kDSRoutesNotificationName).
//
//   auto controller = DSRoutingController::make("pupild-routingController");
//   controller->setDelegate(weakDelegate);
//   controller->setDiscoveryMode(3);
//   controller->availableRoutes();
//
// Main thread only.
#pragma once

#include "DeviceServices/DSMediaRoute.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class DSRoutingController;

class DSRoutingControllerDelegate {
public:
    virtual ~DSRoutingControllerDelegate() = default;
    virtual void routingControllerAvailableRoutesDidChange(DSRoutingController& controller) = 0;
};

class DSRoutingController : public std::enable_shared_from_this<DSRoutingController> {
public:
    static std::shared_ptr<DSRoutingController> make(std::string name);
    ~DSRoutingController();
    DSRoutingController(const DSRoutingController&) = delete;
    DSRoutingController& operator=(const DSRoutingController&) = delete;

    const std::string& name() const { return name_; }
    std::int64_t discoveryMode() const { return discoveryMode_; }
    void setDiscoveryMode(std::int64_t mode);
    void setDelegate(std::weak_ptr<DSRoutingControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // None while not discovering.
    std::optional<std::vector<DSMediaRoute>> availableRoutes() const;

private:
    explicit DSRoutingController(std::string name) : name_(std::move(name)) {}
    void cancelRegistration();

    std::string name_;
    std::int64_t discoveryMode_ = 0;
    std::int32_t token_ = -1;
    std::weak_ptr<DSRoutingControllerDelegate> delegate_;
};

}  // namespace vorn
