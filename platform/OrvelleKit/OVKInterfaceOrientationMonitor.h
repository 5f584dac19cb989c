// Follows the interface orientation of the front scene (State.plist
// "InterfaceOrientation", posted with its state as
// "com.quorvin.scenes.interface-orientation") as an observable value.
//
//   auto monitor = OVKInterfaceOrientationMonitor::make();
//   monitor->interfaceOrientation.addObserver(&kContext, vorn::ObservingOptions::Initial | vorn::ObservingOptions::New, ...);
//
// Main thread only; the value changes on the main run loop.
#pragma once

#include "Foundation/Observable.h"

#include <cstdint>
#include <memory>

class OVKInterfaceOrientationMonitor : public std::enable_shared_from_this<OVKInterfaceOrientationMonitor> {
public:
    static std::shared_ptr<OVKInterfaceOrientationMonitor> make();
    ~OVKInterfaceOrientationMonitor();
    OVKInterfaceOrientationMonitor(const OVKInterfaceOrientationMonitor&) = delete;
    OVKInterfaceOrientationMonitor& operator=(const OVKInterfaceOrientationMonitor&) = delete;

    vorn::Observable<std::uint64_t> interfaceOrientation{0};

    // Reads the current orientation again.
    void update();

private:
    OVKInterfaceOrientationMonitor() = default;
    std::int32_t token_ = -1;
};
