#include "DGEventPredicates.h"

#include "HID/HIDClock.h"

namespace digitra {

using vorn::HIDEvent;
using vorn::HIDEventType;
namespace F = vorn::HIDField;

const HIDEvent* findStylusContact(const HIDEvent* e) {
    while (e && isHand(e)) {
        const HIDEvent* found = nullptr;
        for (const auto& child : e->children()) {
            if (_isOfTransducerType(child.get(), 0)) {
                found = child.get();
                break;
            }
        }
        e = found;
    }
    return e;
}

namespace {
bool fieldTest(const HIDEvent* e, vorn::HIDEventField field, std::int64_t mask) {
    return isStylus(e) && (e->integerValueForField(field) & mask) != 0;
}
}  // namespace

bool _fieldWillUpdate(const HIDEvent* e, std::int64_t mask) { return fieldTest(e, F::DigitizerWillUpdateMask, mask); }
bool _fieldDidUpdate(const HIDEvent* e, std::int64_t mask) { return fieldTest(e, F::DigitizerDidUpdateMask, mask); }
bool _fieldIsEstimated(const HIDEvent* e, std::int64_t mask) { return fieldTest(e, F::DigitizerEstimatedMask, mask); }

bool pressureWillUpdate(const HIDEvent* e) { return _fieldWillUpdate(findStylusContact(e), kDGUpdateMaskPressure); }
bool pressureDidUpdate(const HIDEvent* e) { return _fieldDidUpdate(findStylusContact(e), kDGUpdateMaskPressure); }
bool pressureIsEstimated(const HIDEvent* e) { return _fieldIsEstimated(findStylusContact(e), kDGUpdateMaskPressure); }
bool attitudeIsEstimated(const HIDEvent* e) { return _fieldIsEstimated(findStylusContact(e), kDGUpdateMaskAttitude); }

bool _fromQuorvinVendorForce(const HIDEvent* e) {
    return e && e->type() == HIDEventType::VendorDefined &&
           e->integerValueForField(F::VendorDefinedUsagePage) == 0xFF00 &&
           e->integerValueForField(F::VendorDefinedUsage) == 0x11;
}

namespace {
bool firstPayloadByteIs(const HIDEvent* e, std::uint8_t a, std::uint8_t b) {
    if (!_fromQuorvinVendorForce(e)) return false;
    const std::uint8_t* data = e->vendorDefinedData();
    if (!data || e->vendorDefinedDataLength() < 1) return false;
    return data[0] == a || data[0] == b;
}
}  // namespace

bool isForceEvent(const HIDEvent* e) { return firstPayloadByteIs(e, kPressureReportID, kPressureSyncedReportID); }
bool isBTTimestampSyncEvent(const HIDEvent* e) { return firstPayloadByteIs(e, kBTClockReportID, kBTClockReportID); }

std::uint64_t machTimeToMicrosec(std::uint64_t ticks) {
    static const vorn::HIDTimebase tb = vorn::HIDClock::timebase();
    const std::uint64_t denom = tb.denom ? tb.denom : 1;
    return ticks / denom * tb.numer / 1000;
}

std::uint64_t nowMicrosec() { return machTimeToMicrosec(vorn::HIDClock::now()); }

}  // namespace digitra
