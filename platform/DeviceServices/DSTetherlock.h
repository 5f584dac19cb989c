// The accessibility server's single-app mode (Tetherlock) as this platform
// simulates it: on while an app-lock restriction (ManagedConfiguration's
// client restrictions) allows the app in front; when the restriction names
// exactly one app that is not in front, that app is brought up, as the device
// does when single-app mode begins. Once the restriction is gone it ends
// State.plist "TetherlockExitDelay" seconds later (default 0.5; "never": it
// stays on). Each change is written to State.plist "TetherlockActive" and
// posted as kDSTetherlockStatusNotificationName. It follows the device from
// the first query until single-app mode has come and gone.
//
//   vorn::DSTetherlock::shared().follow();       // from the main thread; the first query does it too
//   bool on = vorn::DSAccessibility::isTetherlockActive();
//
// Main thread. Timers are on the main run loop's clock.
#pragma once

#include "Foundation/RunLoop.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorn {

class DSTetherlock {
public:
    static DSTetherlock& shared();
    // Starts following restrictions, the layout and the screen lock (once).
    void follow();
    void evaluate();
    // Stops following (a test's root goes away with its registrations).
    void unfollow();

    // The apps the app-lock restriction allows; empty when none is installed.
    static std::set<std::string> allowedApplications();
    // "TetherlockExitDelay": seconds, or none for "never".
    static std::optional<double> exitDelay();

private:
    void setActive(bool active);

    bool following_ = false;
    bool sawRestriction_ = false;
    std::string followedRoot_;
    RunLoop* followedLoop_ = nullptr;
    std::vector<std::int32_t> tokens_;
    TimerHandle exit_;
};

}  // namespace vorn
