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

bool isDigitizerEvent(const vorn::HIDEvent* event);
bool _isOfTransducerType(const vorn::HIDEvent* event, std::int64_t type);
bool isHand(const vorn::HIDEvent* event);
bool isFinger(const vorn::HIDEvent* event);
bool isStylus(const vorn::HIDEvent* event);
bool isTouching(const vorn::HIDEvent* event);
bool isCancelled(const vorn::HIDEvent* event);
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
