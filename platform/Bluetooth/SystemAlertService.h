// The system alert service: modal notifications with a header, a message and
// up to two buttons, shown above everything else. The answer comes back
// through a run-loop source on the main run loop.
//
//   auto handle = alerts->createNotification(options);          // Expected<SystemAlertHandle>
//   alerts->addResponseSource(*handle, [](SystemAlertHandle h, unsigned long flags) { ... });
//   alerts->cancelNotification(*handle);                         // no answer comes
//   alerts->releaseNotification(*handle);
//
// Main thread only.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vorn {

using SystemAlertHandle = std::uint64_t;

// Option keys (booleans, and strings for the texts).
inline constexpr const char* kSystemAlertTopMostKey = "SystemAlertTopMost";
inline constexpr const char* kSystemAlertDismissOnLockKey = "SystemAlertDismissOnLock";
inline constexpr const char* kSystemAlertDontDismissOnUnlockKey = "SystemAlertDontDismissOnUnlock";
inline constexpr const char* kSystemAlertSuperModalKey = "SystemAlertSuperModal";
inline constexpr const char* kSystemAlertHeaderKey = "SystemAlertHeader";
inline constexpr const char* kSystemAlertMessageKey = "SystemAlertMessage";
inline constexpr const char* kSystemAlertDefaultButtonKey = "SystemAlertDefaultButton";
inline constexpr const char* kSystemAlertAlternateButtonKey = "SystemAlertAlternateButton";

// Response flags.
inline constexpr unsigned long kSystemAlertDefaultResponse = 0;
inline constexpr unsigned long kSystemAlertAlternateResponse = 1;
inline constexpr unsigned long kSystemAlertOtherResponse = 2;
inline constexpr unsigned long kSystemAlertCancelResponse = 3;

inline constexpr const char* kSystemAlertErrorDomain = "com.quorvin.systemalert";

class SystemAlertService {
public:
    virtual ~SystemAlertService() = default;
    using ResponseCallback = std::function<void(SystemAlertHandle, unsigned long flags)>;

    // A new alert with no timeout and no flags, shown at once.
    virtual Expected<SystemAlertHandle> createNotification(const Dictionary& options) = 0;
    // The callback runs once, on the main run loop, when the user answers.
    virtual std::optional<Error> addResponseSource(SystemAlertHandle handle, ResponseCallback callback) = 0;
    virtual void cancelNotification(SystemAlertHandle handle) = 0;
    virtual void releaseNotification(SystemAlertHandle handle) = 0;
};

}  // namespace vorn
