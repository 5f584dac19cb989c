// The usage analytics manager, second session-wide manager: watches the
// touch controller for stylus contacts and display on/off messages and, per
// display-on period (and at least daily), sends the usage event
// "com.quorvin.tallyport.touch_scribbet_usage" with the stylus gaps in five
// buckets and the display-on time. Records once, in the preferences, that a
// stylus was used. Times are seconds on the monotonic clock.
//
// Session queue only. The daily timer is made on the session queue, once the
// host has handed it over.
#pragma once

#include "DGSessionFilterManager.h"

#include "Foundation/DispatchTimerSource.h"

#include <array>

namespace digitra {

inline constexpr const char* kDGUsageEventName = "com.quorvin.tallyport.touch_scribbet_usage";
inline constexpr const char* kDGAnalyticsDomain = "com.quorvin.rearwickd";
inline constexpr const char* kDGAnalyticsUser = "mobile";
inline constexpr const char* kDGScribbetConnectedKey = "ScribbetConnected";

void sendAnalyticsEvent(const std::string& name, const vorn::Dictionary& payload);
vorn::Value getPrefForAnalytics(const std::string& key);
bool setPrefForAnalytics(const std::string& key);
double DGAbsoluteTimeGetCurrent();

class DGAnalyticsFilterManager : public DGSessionFilterManager {
public:
    DGAnalyticsFilterManager();
    ~DGAnalyticsFilterManager() override;

    void registerService(const ServiceRef& service) override;
    void unregisterService(const ServiceRef& service) override;
    void scheduleWithDispatchQueue(const QueueRef& queue) override;
    void unscheduleWithDispatchQueue(const QueueRef& queue) override;
    EventRef filterEvent(const ServiceRef& service, EventRef event) override;

    bool setupDailyLogging();
    void screenTurnedOn();
    void screenTurnedOff();
    bool filterVendorDefinedEvent(const vorn::HIDEvent& event);
    void filterDigitizerEvent(const vorn::HIDEvent& event);
    void clearAllData();

    bool stylusSeen() const { return stylusSeen_; }
    bool screenOn() const { return screenOn_; }
    double bucket(std::size_t i) const { return buckets_[i]; }
    bool hasDailyTimer() const { return timer_ != nullptr; }

private:
    bool stylusSeen_ = false;
    bool screenOn_ = false;
    double lastStylus_ = 0;
    double screenOnStart_ = 0;
    std::array<double, 5> buckets_{};
    QueueRef queue_;
    std::shared_ptr<vorn::DispatchTimerSource> timer_;
    ServiceRef service_;
};

}  // namespace digitra
