// Decides frame by frame what the hand on the cover's surface is doing (pointer
// with one finger; scroll, scale or rotate with two; one- or two-finger taps)
// and turns that into the trackpad events the filter hands on: one pointer
// event per frame carrying the prepared digitizer frame and, by gesture and
// phase, a scroll, scale, rotation or button event. A tap becomes a press that
// is dispatched at once and a release in the returned event.
//
//   auto hand = parser.prepareHandEventforUI(stats, frame);        // nullptr: drop
//   auto out = parser.parseHandGesturesCreateHIDEvents(stats, motion, hand, frame, dispatch, tap, secondary);
//
// The memory of the event preparation (last positions per child, the
// generation counter) and the four event-creation flags belong to the parser,
// so two covers never share them.
#pragma once

#include "HIDHandMotion.h"
#include "HIDHandStatistics.h"

#include "HID/HIDClock.h"
#include "HID/HIDEvent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace fendlet {

class HIDGestureParser {
public:
    using Dispatcher = std::function<void(const std::shared_ptr<vorn::HIDEvent>&)>;

    enum Gesture : std::int32_t { None = 0, Pointer = 1, Scroll = 2, Scale = 3, Rotate = 4, OneFingerTap = 5, TwoFingerTap = 6 };
    static constexpr std::size_t kRememberedChildren = 5;
    static constexpr float kQuantum = 0.635f;

    HIDGestureParser() : timebase_(vorn::HIDClock::timebase()) {}

    // The frame event, prepared for the user interface, or nullptr to drop the frame.
    std::shared_ptr<vorn::HIDEvent> prepareHandEventforUI(HIDHandStatistics& stats,
                                                          std::shared_ptr<vorn::HIDEvent> handEvent);
    void parseGesture(HIDHandStatistics& stats, HIDHandMotion& motion);
    void quantizeMotion(HIDHandMotion& motion) const;
    bool tapHasValidTimingAndStrength(const HIDHandStatistics& stats, const HIDHandMotion& motion,
                                      bool withAdjacentFinger) const;

    // frame is the digitizer frame of this call (time stamp and sender of the
    // pointer event); handEvent is what prepareHandEventforUI answered for it.
    std::shared_ptr<vorn::HIDEvent> parseHandGesturesCreateHIDEvents(HIDHandStatistics& stats, HIDHandMotion& motion,
                                                                     const std::shared_ptr<vorn::HIDEvent>& handEvent,
                                                                     const vorn::HIDEvent& frame,
                                                                     const Dispatcher& dispatcher,
                                                                     bool tapToClickEnabled,
                                                                     bool twoFingersSecondaryClickEnabled);
    std::shared_ptr<vorn::HIDEvent> createGestureEvents(HIDHandStatistics& stats, HIDHandMotion& motion,
                                                        const std::shared_ptr<vorn::HIDEvent>& handEvent,
                                                        const std::shared_ptr<vorn::HIDEvent>& pointerEvent,
                                                        const Dispatcher& dispatcher, bool tapToClickEnabled,
                                                        bool twoFingersSecondaryClickEnabled);
    void cancelScrollMayBegin(HIDHandStatistics& stats, vorn::HIDEvent& pointerEvent);

    std::int32_t currentGesture() const { return currentGesture_; }
    void setCurrentGesture(std::int32_t g) { currentGesture_ = g; }
    std::int32_t prevGesture() const { return prevGesture_; }
    void setPrevGesture(std::int32_t g) { prevGesture_ = g; }
    std::uint16_t currentPhase() const { return currentPhase_; }
    void setCurrentPhase(std::uint16_t p) { currentPhase_ = p; }
    std::uint16_t prevPhase() const { return prevPhase_; }
    void setPrevPhase(std::uint16_t p) { prevPhase_ = p; }

    bool buttonPressed() const { return buttonPressed_; }
    bool scrollMayBeginSent() const { return scrollMayBeginSent_; }
    bool scaleInProgress() const { return scaleInProgress_; }
    bool rotationInProgress() const { return rotationInProgress_; }
    std::uint32_t generationCounter() const { return counter_; }

private:
    std::uint64_t ms(double ticks) const;
    // Appends the button event of a button change; answers whether it appended one.
    bool appendButtonChange(HIDHandStatistics& stats, vorn::HIDEvent& pointerEvent, std::uint64_t timestamp,
                            bool twoFingersSecondaryClickEnabled, const char* method);

    std::uint16_t currentPhase_ = 0;
    std::uint16_t prevPhase_ = 0;
    std::int32_t currentGesture_ = None;
    std::int32_t prevGesture_ = None;

    std::array<std::int32_t, kRememberedChildren> prevFinger_{1, 0, 0, 0, 0};
    std::array<double, kRememberedChildren> prevX_{};
    std::array<double, kRememberedChildren> prevY_{};
    double handPrevX_ = 0;
    double handPrevY_ = 0;
    std::uint32_t counter_ = 0;  // wraps

    bool buttonPressed_ = false;  // a press was handed on and its release not yet
    bool scrollMayBeginSent_ = false;
    bool scaleInProgress_ = false;
    bool rotationInProgress_ = false;

    vorn::HIDTimebase timebase_;
};

}  // namespace fendlet
