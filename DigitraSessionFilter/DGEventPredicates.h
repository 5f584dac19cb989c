// The shared vocabulary of the session filter: free predicates that classify
// a HID event, and the event types, fields and mask bits they read. A null
// event answers false everywhere.
//
//   if (isHand(event) && pressureWillUpdate(event)) ...
#pragma once

#include "HID/HIDEvent.h"

#include <cstdint>

namespace digitra {

inline constexpr std::int64_t kDGUpdateMaskPressure = 0x400;
inline constexpr std::int64_t kDGUpdateMaskAttitude = 0x8000;
inline constexpr std::uint8_t kPressureReportID = 0x86;
inline constexpr std::uint8_t kPressureSyncedReportID = 0x88;
inline constexpr std::uint8_t kBTClockReportID = 0x77;

// The type tests run for every contact in every filter: inline.
inline bool isDigitizerEvent(const vorn::HIDEvent* e) { return e && e->type() == vorn::HIDEventType::Digitizer; }
inline bool _isOfTransducerType(const vorn::HIDEvent* e, std::int64_t type) {
    return isDigitizerEvent(e) && static_cast<std::int32_t>(e->integerValueForField(vorn::HIDField::DigitizerType)) ==
                                      static_cast<std::int32_t>(type);
}
inline bool isHand(const vorn::HIDEvent* e) { return _isOfTransducerType(e, 3); }
inline bool isFinger(const vorn::HIDEvent* e) { return _isOfTransducerType(e, 2); }
inline bool isStylus(const vorn::HIDEvent* e) { return _isOfTransducerType(e, 0); }
inline bool isTouching(const vorn::HIDEvent* e) { return e && e->integerValueForField(vorn::HIDField::DigitizerTouch) > 0; }
inline bool isCancelled(const vorn::HIDEvent* e) {
    return e && (e->integerValueForField(vorn::HIDField::DigitizerEventMask) & 0x80) != 0;
}
bool pressureWillUpdate(const vorn::HIDEvent* event);
bool pressureDidUpdate(const vorn::HIDEvent* event);
bool pressureIsEstimated(const vorn::HIDEvent* event);
bool attitudeIsEstimated(const vorn::HIDEvent* event);
bool _fieldWillUpdate(const vorn::HIDEvent* event, std::int64_t mask);
bool _fieldDidUpdate(const vorn::HIDEvent* event, std::int64_t mask);
bool _fieldIsEstimated(const vorn::HIDEvent* event, std::int64_t mask);
bool _fromQuorvinVendorForce(const vorn::HIDEvent* event);
bool isForceEvent(const vorn::HIDEvent* event);
bool isBTTimestampSyncEvent(const vorn::HIDEvent* event);

// The stylus contact the update predicates look at: the event itself when it
// is not a hand collection, else (repeatedly) the first stylus child; null
// when a collection has none.
const vorn::HIDEvent* findStylusContact(const vorn::HIDEvent* event);

// Host microseconds of an event time: ticks / denom * numer / 1000, in that order.
std::uint64_t machTimeToMicrosec(std::uint64_t ticks);
std::uint64_t nowMicrosec();

}  // namespace digitra
