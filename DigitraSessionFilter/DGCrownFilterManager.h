// A session-wide manager for devices with a crown and buttons beside the
// touch screen: cancels or swallows touches that come from turning the
// crown (near it while it turns) or pressing a button (on the screen when a
// button goes down, or landing within 0.5 s of the press). No session of
// this plug-in creates one; a manager list may include it.
//
// Session queue only.
#pragma once

#include "DGSessionFilterManager.h"

#include <cstdint>
#include <vector>

namespace digitra {

class DGCrownFilterManager : public DGSessionFilterManager {
public:
    void registerService(const ServiceRef& service) override;
    void unregisterService(const ServiceRef& service) override;
    void scheduleWithDispatchQueue(const QueueRef&) override {}
    void unscheduleWithDispatchQueue(const QueueRef&) override {}
    EventRef filterEvent(const ServiceRef& service, EventRef event) override;

    void filterButtonEvent(const vorn::HIDEvent& event);
    void updateScrollMotionAccumulator(const vorn::HIDEvent& event);
    EventRef filterDigitizerEvent(EventRef collection);
    bool touchIsNearCrown(const vorn::HIDEvent& event) const;
    bool crownIsActive() const { return accumulator_ >= kCrownActiveThreshold; }
    static double secondsFromMachTime(std::uint64_t t);

    double accumulator() const { return accumulator_; }
    void setAccumulatorForTesting(double v) { accumulator_ = v; }

private:
    static constexpr double kCancelTimeout = 0.5;
    static constexpr double kCrownActiveThreshold = 5.0;
    std::string setsDescription() const;
    static bool contains(const std::vector<std::int64_t>& set, std::int64_t key);
    static void insert(std::vector<std::int64_t>& set, std::int64_t key);
    static void erase(std::vector<std::int64_t>& set, std::int64_t key);

    ServiceRef touch_, crown_, button_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
    bool firstButtonDown_ = false, secondButtonDown_ = false;
    std::uint64_t buttonPressTime_ = 0;
    double accumulator_ = 0;
    std::uint64_t lastAccumulated_ = 0;
    std::vector<std::int64_t> active_, cancel_, consume_;
};

}  // namespace digitra
