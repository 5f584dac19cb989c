// How a plug-in wants the lock screen around it to look and behave.
#pragma once

#include <cstdint>

class DHLockScreenPluginMutableAppearanceContext {
public:
    std::int64_t presentationStyle() const { return presentationStyle_; }
    void setPresentationStyle(std::int64_t style) { presentationStyle_ = style; }
    std::uint64_t restrictedCapabilities() const { return restrictedCapabilities_; }  // -1: every bit
    void setRestrictedCapabilities(std::uint64_t capabilities) { restrictedCapabilities_ = capabilities; }
    std::int64_t backgroundStyle() const { return backgroundStyle_; }
    void setBackgroundStyle(std::int64_t style) { backgroundStyle_ = style; }
    std::int64_t notificationBehavior() const { return notificationBehavior_; }
    void setNotificationBehavior(std::int64_t behavior) { notificationBehavior_ = behavior; }

private:
    std::int64_t presentationStyle_ = 0;
    std::uint64_t restrictedCapabilities_ = 0;
    std::int64_t backgroundStyle_ = 0;
    std::int64_t notificationBehavior_ = 0;
};
