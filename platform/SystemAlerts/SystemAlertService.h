// The system alert service: modal notifications with a header, a message and
// up to three buttons (default, alternate, other), shown above everything
// else, optionally staying across lock and unlock. The answer comes back
// through a run-loop source on the main run loop. Used by every daemon that
// asks the user (the pairing daemon, the student daemon).
//
//   auto handle = alerts->createNotification(options, /*timeout=*/0, /*flags=*/3);   // Expected<SystemAlertHandle>
//   alerts->addResponseSource(*handle, [](SystemAlertHandle h, unsigned long flags) { ... });
//   alerts->cancelNotification(*handle);                         // no answer comes
//   alerts->releaseNotification(*handle);
//
// A cancelled alert answers nothing: whoever cancels ends its own wait.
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
inline constexpr const char* kSystemAlertOtherButtonKey = "SystemAlertOtherButton";
// Text fields: their titles (a string, or an array of strings) in the options; what the
// user typed (a string for one field, else an array) under the values key of the response.
inline constexpr const char* kSystemAlertTextFieldTitlesKey = "SystemAlertTextFieldTitles";
inline constexpr const char* kSystemAlertTextFieldValuesKey = "SystemAlertTextFieldValues";
// The folder the service looks texts up in (a bundle's resource folder).
inline constexpr const char* kSystemAlertLocalizationURLKey = "SystemAlertLocalizationURL";

// Alert levels (flags); 3 is the plain alert.
inline constexpr std::uint64_t kSystemAlertPlainAlertLevel = 3;
// With this flag the first text field is secure: masked on screen and never shown or logged.
inline constexpr std::uint64_t kSystemAlertSecureTextFieldFlag = 1u << 16;

// Response flags; the low two bits name the button.
inline constexpr unsigned long kSystemAlertDefaultResponse = 0;
inline constexpr unsigned long kSystemAlertAlternateResponse = 1;
inline constexpr unsigned long kSystemAlertOtherResponse = 2;
inline constexpr unsigned long kSystemAlertCancelResponse = 3;

inline constexpr const char* kSystemAlertErrorDomain = "com.quorvin.systemalert";

class SystemAlertService {
public:
    virtual ~SystemAlertService() = default;
    using ResponseCallback = std::function<void(SystemAlertHandle, unsigned long flags)>;

    // A new alert, shown at once. A timeout above 0 (seconds) dismisses it
    // with kSystemAlertCancelResponse when nobody answered by then.
    virtual Expected<SystemAlertHandle> createNotification(const Dictionary& options, double timeout, std::uint64_t flags) = 0;
    Expected<SystemAlertHandle> createNotification(const Dictionary& options) { return createNotification(options, 0, 0); }
    // The callback runs once, on the main run loop, when the user answers.
    virtual std::optional<Error> addResponseSource(SystemAlertHandle handle, ResponseCallback callback) = 0;
    virtual void cancelNotification(SystemAlertHandle handle) = 0;
    virtual void releaseNotification(SystemAlertHandle handle) = 0;
    // What the user typed ({kSystemAlertTextFieldValuesKey: ...}), read in the response
    // callback, before the alert is released; empty for alerts without text fields.
    virtual Dictionary responseDictionary(SystemAlertHandle) const { return {}; }
};

}  // namespace vorn
