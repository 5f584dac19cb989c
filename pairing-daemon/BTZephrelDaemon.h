// The daemon's start-up and launch-event handling: it reads the signpost
// switch and, on the accessory service's pairing launch event, checks that the
// device supports accessory pairing and creates the one pairing manager.
//
//   auto daemon = std::make_shared<BTZephrelDaemon>(environment);
//   daemon->start();                                   // then run the main run loop
//   daemon->handleLaunchEvent({{kLaunchEventNameKey, QAPAppBTPairingLaunchNotification}});
//
// Main thread only.
#pragma once

#include "AccessoryPairingManager.h"
#include "BTZephrelEnvironment.h"

#include "Foundation/Value.h"

#include <functional>
#include <memory>

// The event dictionary field that carries the matched notification's name
// (the service manager's notification-matching stream uses the same key).
inline constexpr const char* kLaunchEventNameKey = "Notification";

class BTZephrelDaemon {
public:
    explicit BTZephrelDaemon(std::shared_ptr<BTZephrelEnvironment> environment) : env_(std::move(environment)) {}

    // Reads "EnableSignposts" (readSignposts is asked again before every
    // wizard state change, so a change takes effect for the next one).
    void start(std::function<bool()> readSignposts);
    void handleLaunchEvent(const vorn::Dictionary& event);

    const std::shared_ptr<AccessoryPairingManager>& manager() const { return manager_; }

private:
    std::shared_ptr<BTZephrelEnvironment> env_;
    std::shared_ptr<AccessoryPairingManager> manager_;
};

// Device-class predicates over the capability "DeviceClassNumber" (-1 when unknown).
bool isDeviceClassFour(const BTZephrelEnvironment& environment);
bool isDeviceClassSix(const BTZephrelEnvironment& environment);
bool isDeviceClassOne(const BTZephrelEnvironment& environment);
