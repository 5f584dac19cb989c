// One event of the HID event system: a type, a time stamp in monotonic-clock
// ticks (HIDClock), the sender's registry id, a gesture phase, numbered fields
// and ordered child events. A digitizer frame is a hand collection with one
// child per contact; a pointer event carries the frame and its gesture events
// as children.
//
//   auto frame = HIDEvent::digitizerEvent(ts, HIDTransducerType::Hand);
//   auto finger = HIDEvent::digitizerEvent(ts, HIDTransducerType::Finger);
//   finger->setIntegerValue(1, HIDField::DigitizerTouch);
//   frame->appendEvent(finger);
//
// A field number is the event type shifted left by 16 plus the field's index.
// Fields of another event type read 0 and cannot be set. Reading and writing
// fields never allocates. An event is used on one queue at a time (no locks).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

enum class HIDEventType : std::uint32_t {
    Null = 0,
    VendorDefined = 1,
    Button = 2,
    Keyboard = 3,
    Rotation = 5,
    Scroll = 6,
    Scale = 7,
    Digitizer = 11,
    Pointer = 17,
};
const char* toString(HIDEventType type);

using HIDEventField = std::uint32_t;

namespace HIDField {
inline constexpr HIDEventField VendorDefinedUsagePage = 0x10000;
inline constexpr HIDEventField VendorDefinedUsage = 0x10001;
inline constexpr HIDEventField VendorDefinedVersion = 0x10002;
inline constexpr HIDEventField ButtonMask = 0x20000;
inline constexpr HIDEventField ButtonNumber = 0x20001;
inline constexpr HIDEventField ButtonClickCount = 0x20002;
inline constexpr HIDEventField ButtonPressure = 0x20003;
inline constexpr HIDEventField ButtonState = 0x20004;
inline constexpr HIDEventField KeyboardUsagePage = 0x30000;
inline constexpr HIDEventField KeyboardUsage = 0x30001;
inline constexpr HIDEventField KeyboardDown = 0x30002;
inline constexpr HIDEventField RotationX = 0x50000;
inline constexpr HIDEventField RotationY = 0x50001;
inline constexpr HIDEventField RotationZ = 0x50002;
inline constexpr HIDEventField ScrollX = 0x60000;
inline constexpr HIDEventField ScrollY = 0x60001;
inline constexpr HIDEventField ScrollZ = 0x60002;
inline constexpr HIDEventField ScaleX = 0x70000;
inline constexpr HIDEventField ScaleY = 0x70001;
inline constexpr HIDEventField ScaleZ = 0x70002;
inline constexpr HIDEventField DigitizerX = 0xB0000;           // normalised 0..1
inline constexpr HIDEventField DigitizerY = 0xB0001;           // normalised 0..1
inline constexpr HIDEventField DigitizerZ = 0xB0002;
inline constexpr HIDEventField DigitizerButtonMask = 0xB0003;
inline constexpr HIDEventField DigitizerType = 0xB0004;        // HIDTransducerType
inline constexpr HIDEventField DigitizerIndex = 0xB0005;       // contact index
inline constexpr HIDEventField DigitizerIdentity = 0xB0006;
inline constexpr HIDEventField DigitizerEventMask = 0xB0007;   // HIDDigitizerEventMask bits
inline constexpr HIDEventField DigitizerRange = 0xB0008;
inline constexpr HIDEventField DigitizerTouch = 0xB0009;
inline constexpr HIDEventField DigitizerPressure = 0xB000A;
inline constexpr HIDEventField DigitizerAttitude = 0xB000F;
inline constexpr HIDEventField DigitizerGenerationCount = 0xB001B;
inline constexpr HIDEventField DigitizerWillUpdateMask = 0xB001C;
inline constexpr HIDEventField DigitizerDidUpdateMask = 0xB001D;
inline constexpr HIDEventField DigitizerEstimatedMask = 0xB001E;
inline constexpr HIDEventField PointerX = 0x110000;
inline constexpr HIDEventField PointerY = 0x110001;
inline constexpr HIDEventField PointerZ = 0x110002;
inline constexpr HIDEventField PointerButtonMask = 0x110003;
}  // namespace HIDField

enum class HIDTransducerType : std::int64_t { Stylus = 0, Puck = 1, Finger = 2, Hand = 3 };

namespace HIDDigitizerEventMask {
inline constexpr std::int64_t Range = 0x01;
inline constexpr std::int64_t Touch = 0x02;
inline constexpr std::int64_t Position = 0x04;
inline constexpr std::int64_t Cancel = 0x80;
inline constexpr std::int64_t Resting = 0x200;
}  // namespace HIDDigitizerEventMask

namespace HIDEventPhase {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Began = 1;
inline constexpr std::uint32_t Changed = 2;
inline constexpr std::uint32_t Ended = 4;
inline constexpr std::uint32_t Cancelled = 8;
inline constexpr std::uint32_t MayBegin = 0x80;
}  // namespace HIDEventPhase
std::string phaseDescription(std::uint32_t phase);

class HIDEvent : public std::enable_shared_from_this<HIDEvent> {
public:
    static constexpr std::size_t kMaxFieldIndex = 40;  // per event type

    HIDEvent(HIDEventType type, std::uint64_t timestamp, std::uint32_t options = 0);

    // Creation functions of the event system.
    static std::shared_ptr<HIDEvent> make(HIDEventType type, std::uint64_t timestamp, std::uint32_t options = 0);
    static std::shared_ptr<HIDEvent> pointerEvent(std::uint64_t timestamp, double x, double y, double z,
                                                  std::uint32_t buttonMask, std::uint32_t options);
    static std::shared_ptr<HIDEvent> scrollEvent(std::uint64_t timestamp, double x, double y, double z,
                                                 std::uint32_t options);
    static std::shared_ptr<HIDEvent> scaleEvent(std::uint64_t timestamp, double x, double y, double z,
                                                std::uint32_t options);
    static std::shared_ptr<HIDEvent> rotationEvent(std::uint64_t timestamp, double x, double y, double z,
                                                   std::uint32_t options);
    static std::shared_ptr<HIDEvent> buttonEvent(std::uint64_t timestamp, std::uint32_t buttonMask,
                                                 std::uint32_t options);
    static std::shared_ptr<HIDEvent> digitizerEvent(std::uint64_t timestamp, HIDTransducerType transducer,
                                                    std::uint32_t options = 0);
    static std::shared_ptr<HIDEvent> keyboardEvent(std::uint64_t timestamp, std::uint32_t usagePage,
                                                   std::uint32_t usage, bool down, std::uint32_t options = 0);
    // A vendor-defined event carrying `length` bytes of payload (copied).
    static std::shared_ptr<HIDEvent> vendorDefinedEvent(std::uint64_t timestamp, std::uint32_t usagePage,
                                                        std::uint32_t usage, std::uint32_t version,
                                                        const std::uint8_t* data, std::size_t length,
                                                        std::uint32_t options = 0);

    HIDEventType type() const { return type_; }
    std::uint64_t timestamp() const { return timestamp_; }
    void setTimestamp(std::uint64_t ticks) { timestamp_ = ticks; }
    std::uint64_t senderID() const { return senderID_; }
    void setSenderID(std::uint64_t id) { senderID_ = id; }
    std::uint32_t phase() const { return phase_; }
    void setPhase(std::uint32_t phase) { phase_ = phase; }
    std::uint32_t options() const { return options_; }

    // The event itself or one of its descendants is of the type.
    bool conformsToEventType(HIDEventType type) const;

    bool hasField(HIDEventField field) const;
    // Integer reading of a real field truncates toward zero, saturates, and reads NaN as 0.
    std::int64_t integerValueForField(HIDEventField field) const;
    double doubleValueForField(HIDEventField field) const;
    void setIntegerValue(std::int64_t value, HIDEventField field);
    void setDoubleValue(double value, HIDEventField field);

    // The payload of a vendor-defined event: null with length 0 when it has none.
    // The length is signed as the event system reports it; readers check it first.
    const std::uint8_t* vendorDefinedData() const { return vendorData_.empty() ? nullptr : vendorData_.data(); }
    std::int64_t vendorDefinedDataLength() const { return static_cast<std::int64_t>(vendorData_.size()); }
    void setVendorDefinedData(const std::uint8_t* data, std::size_t length);

    const std::vector<std::shared_ptr<HIDEvent>>& children() const { return children_; }
    // Appends the child and makes this event its parent (a child has one parent).
    void appendEvent(std::shared_ptr<HIDEvent> child);
    // Removes the child (the same object); answers whether it was there.
    bool removeEvent(const HIDEvent* child);
    // The collection this event was appended to, while it lives; null otherwise.
    std::shared_ptr<HIDEvent> parent() const { return parent_.lock(); }

    // A deep copy: fields, phase, sender, payload and copies of every child,
    // whose parent is the copy.
    std::shared_ptr<HIDEvent> copy() const;
    // Makes this event a deep copy of `other`, reusing its own children (and
    // their storage) where the shapes agree, so a recycled event is copied into
    // without allocating. `other` must not be this event or one of its children.
    void assignFrom(const HIDEvent& other);

    // One line: "Pointer(t=.. sender=0x.. phase=.. {fields}) [children]".
    std::string description() const;

private:
    enum class SlotKind : std::uint8_t { Unset, Integer, Real };
    struct Slot {
        SlotKind kind = SlotKind::Unset;
        std::int64_t integer = 0;
        double real = 0.0;
    };
    const Slot* slot(HIDEventField field) const;
    Slot* slot(HIDEventField field);

    HIDEventType type_;
    std::uint64_t timestamp_;
    std::uint64_t senderID_ = 0;
    std::uint32_t phase_ = HIDEventPhase::None;
    std::uint32_t options_;
    std::array<Slot, kMaxFieldIndex> fields_{};
    std::vector<std::shared_ptr<HIDEvent>> children_;
    std::weak_ptr<HIDEvent> parent_;
    std::vector<std::uint8_t> vendorData_;
};

// The conversion every reader of a real value as an integer uses: truncation
// toward zero, saturated to the type's range, NaN as 0.
std::int64_t saturatingInt64(double value);

// Field access is on every filter's hot path: inline.
inline const HIDEvent::Slot* HIDEvent::slot(HIDEventField field) const {
    if ((field >> 16) != static_cast<std::uint32_t>(type_)) return nullptr;
    const std::uint32_t index = field & 0xFFFF;
    return index < kMaxFieldIndex ? &fields_[index] : nullptr;
}

inline HIDEvent::Slot* HIDEvent::slot(HIDEventField field) {
    return const_cast<Slot*>(static_cast<const HIDEvent*>(this)->slot(field));
}

inline bool HIDEvent::hasField(HIDEventField field) const {
    const Slot* s = slot(field);
    return s && s->kind != SlotKind::Unset;
}

inline std::int64_t HIDEvent::integerValueForField(HIDEventField field) const {
    const Slot* s = slot(field);
    if (!s) return 0;
    switch (s->kind) {
    case SlotKind::Unset: return 0;
    case SlotKind::Integer: return s->integer;
    case SlotKind::Real: return saturatingInt64(s->real);
    }
    return 0;
}

inline double HIDEvent::doubleValueForField(HIDEventField field) const {
    const Slot* s = slot(field);
    if (!s) return 0.0;
    switch (s->kind) {
    case SlotKind::Unset: return 0.0;
    case SlotKind::Integer: return static_cast<double>(s->integer);
    case SlotKind::Real: return s->real;
    }
    return 0.0;
}

}  // namespace vorn
