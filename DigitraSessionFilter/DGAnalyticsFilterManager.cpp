#include "DGAnalyticsFilterManager.h"

#include "DGEventPredicates.h"
#include "DGLogging.h"

#include "Analytics/AnalyticsEventService.h"
#include "Foundation/UserDefaults.h"
#include "Kernel/KernelTrace.h"

namespace digitra {

namespace F = vorn::HIDField;

namespace {
const vorn::Logger& log() { return DGLoggingAnalyticsFilterManager(); }
constexpr double kDay = 86400.0;
}  // namespace

double DGAbsoluteTimeGetCurrent() { return static_cast<double>(nowMicrosec()) / 1e6; }

void sendAnalyticsEvent(const std::string& name, const vorn::Dictionary& payload) {
    vorn::AnalyticsEventService::sendEvent(name, [payload] { return payload; });
}

vorn::Value getPrefForAnalytics(const std::string& key) {
    auto defaults = vorn::UserDefaults::makeForUser(kDGAnalyticsDomain, kDGAnalyticsUser);
    if (!defaults) return vorn::Value();
    (void)(*defaults)->synchronize();
    return (*defaults)->objectForKey(key).value_or(vorn::Value());
}

bool setPrefForAnalytics(const std::string& key) {
    auto defaults = vorn::UserDefaults::makeForUser(kDGAnalyticsDomain, kDGAnalyticsUser);
    bool ok = defaults && (*defaults)->setInteger(1, key) && (*defaults)->synchronize();
    if (!ok) {
        vorn::KernelTrace::emit(kDGTraceError);
        log().error("Failed to set the required preference %{public}s", key);
    }
    return ok;
}

DGAnalyticsFilterManager::DGAnalyticsFilterManager() = default;

DGAnalyticsFilterManager::~DGAnalyticsFilterManager() {
    if (timer_) timer_->cancel();
}

void DGAnalyticsFilterManager::registerService(const ServiceRef& service) {
    if (!service || !service->conformsToUsagePage(0x0D, 0x20)) return;
    service_ = service;
    setupDailyLogging();
    if (getPrefForAnalytics(kDGScribbetConnectedKey) == vorn::Value(1)) stylusSeen_ = true;
}

bool DGAnalyticsFilterManager::setupDailyLogging() {
    if (timer_) timer_->cancel();
    timer_.reset();
    // The timer runs on the session queue: before the host hands it over,
    // scheduleWithDispatchQueue makes it.
    if (!queue_) return false;
    timer_ = vorn::DispatchTimerSource::make(queue_);
    if (!timer_) {
        vorn::KernelTrace::emit(kDGTraceError);
        log().error("Error in allocating dispatch source");
        return false;
    }
    timer_->setEventHandler([this] {
        if (!screenOn_) return;
        screenTurnedOff();
        screenTurnedOn();
    });
    timer_->setTimer(0, kDay, 0);
    timer_->resume();
    return true;
}

void DGAnalyticsFilterManager::unregisterService(const ServiceRef& service) {
    if (!service || service != service_) return;
    service_.reset();
    if (timer_) timer_->cancel();
    timer_.reset();
}

void DGAnalyticsFilterManager::scheduleWithDispatchQueue(const QueueRef& queue) {
    queue_ = queue;
    if (service_ && !timer_) setupDailyLogging();
}

void DGAnalyticsFilterManager::unscheduleWithDispatchQueue(const QueueRef&) {
    queue_.reset();
    if (timer_) timer_->cancel();
    timer_.reset();
}

EventRef DGAnalyticsFilterManager::filterEvent(const ServiceRef& service, EventRef event) {
    if (!service || !event || service != service_) return event;
    if (event->type() == vorn::HIDEventType::Digitizer) {
        filterDigitizerEvent(*event);
        return event;
    }
    if (event->type() == vorn::HIDEventType::VendorDefined && filterVendorDefinedEvent(*event)) return nullptr;
    return event;
}

bool DGAnalyticsFilterManager::filterVendorDefinedEvent(const vorn::HIDEvent& event) {
    const std::uint8_t* data = event.vendorDefinedData();
    if (!data || event.vendorDefinedDataLength() < 1) return false;
    if (event.integerValueForField(F::VendorDefinedUsagePage) != 0xFF60 ||
        event.integerValueForField(F::VendorDefinedUsage) != 8 ||
        event.integerValueForField(F::VendorDefinedVersion) != 1)
        return false;
    if (data[0] >= 254) screenTurnedOff();
    else if (data[0] == 1) screenTurnedOn();
    return true;
}

void DGAnalyticsFilterManager::screenTurnedOn() {
    if (screenOn_) return;
    screenOn_ = true;
    screenOnStart_ = DGAbsoluteTimeGetCurrent();
}

void DGAnalyticsFilterManager::screenTurnedOff() {
    if (stylusSeen_ && screenOnStart_ != 0) {
        vorn::Dictionary payload;
        for (std::size_t i = 0; i < buckets_.size(); ++i)
            payload.set("Bucket" + std::to_string(i), vorn::Value(buckets_[i]));
        payload.set("ScreenOnTime", vorn::Value(DGAbsoluteTimeGetCurrent() - screenOnStart_));
        sendAnalyticsEvent(kDGUsageEventName, payload);
    }
    screenOn_ = false;
    lastStylus_ = 0;
    screenOnStart_ = 0;
    buckets_.fill(0);
}

void DGAnalyticsFilterManager::filterDigitizerEvent(const vorn::HIDEvent& event) {
    for (const auto& child : event.children()) {
        if (child->integerValueForField(F::DigitizerType) != 0 || child->integerValueForField(F::DigitizerIdentity) == 7)
            continue;
        const double now = DGAbsoluteTimeGetCurrent();
        if (!stylusSeen_) {
            stylusSeen_ = true;
            setPrefForAnalytics(kDGScribbetConnectedKey);
        } else if (lastStylus_ != 0) {
            const double g = now - lastStylus_;
            if (g >= 0 && g < 1) buckets_[0] += g;
            else if (g >= 1 && g < 5) buckets_[1] += g;
            else if (g >= 5 && g < 30) buckets_[2] += g;
            else if (g >= 30 && g < 300) buckets_[3] += g;
            else if (g >= 300 && g < 1000) buckets_[4] += g;
        }
        lastStylus_ = now;
    }
}

void DGAnalyticsFilterManager::clearAllData() {
    screenOn_ = false;
    lastStylus_ = 0;
    screenOnStart_ = 0;
    buckets_.fill(0);
}

}  // namespace digitra
