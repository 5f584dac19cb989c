#include "HID/HIDEvent.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vorn {

namespace {

struct FieldName {
    HIDEventField field;
    const char* name;
};

// Names used in descriptions; unnamed fields print by number.
constexpr FieldName kFieldNames[] = {
    {HIDField::VendorDefinedUsagePage, "usagePage"}, {HIDField::VendorDefinedUsage, "usage"},
    {HIDField::ButtonMask, "mask"}, {HIDField::ButtonNumber, "number"}, {HIDField::ButtonState, "state"},
    {HIDField::KeyboardUsagePage, "usagePage"}, {HIDField::KeyboardUsage, "usage"}, {HIDField::KeyboardDown, "down"},
    {HIDField::RotationX, "x"}, {HIDField::RotationY, "y"}, {HIDField::RotationZ, "z"},
    {HIDField::ScrollX, "x"}, {HIDField::ScrollY, "y"}, {HIDField::ScrollZ, "z"},
    {HIDField::ScaleX, "x"}, {HIDField::ScaleY, "y"}, {HIDField::ScaleZ, "z"},
    {HIDField::DigitizerX, "x"}, {HIDField::DigitizerY, "y"}, {HIDField::DigitizerZ, "z"},
    {HIDField::DigitizerButtonMask, "buttons"}, {HIDField::DigitizerType, "transducer"},
    {HIDField::DigitizerIndex, "index"}, {HIDField::DigitizerIdentity, "identity"},
    {HIDField::DigitizerEventMask, "mask"}, {HIDField::DigitizerRange, "range"},
    {HIDField::DigitizerTouch, "touch"}, {HIDField::DigitizerPressure, "pressure"},
    {HIDField::DigitizerAttitude, "attitude"}, {HIDField::DigitizerGenerationCount, "generation"},
    {HIDField::DigitizerWillUpdateMask, "willUpdate"}, {HIDField::DigitizerDidUpdateMask, "didUpdate"},
    {HIDField::DigitizerEstimatedMask, "estimated"}, {HIDField::VendorDefinedVersion, "version"},
    {HIDField::PointerX, "dx"}, {HIDField::PointerY, "dy"}, {HIDField::PointerZ, "dz"},
    {HIDField::PointerButtonMask, "buttons"},
};

const char* fieldName(HIDEventField field) {
    for (const FieldName& f : kFieldNames)
        if (f.field == field) return f.name;
    return nullptr;
}

}  // namespace

const char* toString(HIDEventType type) {
    switch (type) {
    case HIDEventType::Null: return "Null";
    case HIDEventType::VendorDefined: return "VendorDefined";
    case HIDEventType::Button: return "Button";
    case HIDEventType::Keyboard: return "Keyboard";
    case HIDEventType::Rotation: return "Rotation";
    case HIDEventType::Scroll: return "Scroll";
    case HIDEventType::Scale: return "Scale";
    case HIDEventType::Digitizer: return "Digitizer";
    case HIDEventType::Pointer: return "Pointer";
    }
    return "Unknown";
}

std::string phaseDescription(std::uint32_t phase) {
    switch (phase) {
    case HIDEventPhase::None: return "None";
    case HIDEventPhase::Began: return "Began";
    case HIDEventPhase::Changed: return "Changed";
    case HIDEventPhase::Ended: return "Ended";
    case HIDEventPhase::Cancelled: return "Cancelled";
    case HIDEventPhase::MayBegin: return "MayBegin";
    default: break;
    }
    char text[24];
    std::snprintf(text, sizeof text, "0x%x", phase);
    return text;
}

std::int64_t saturatingInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

HIDEvent::HIDEvent(HIDEventType type, std::uint64_t timestamp, std::uint32_t options)
    : type_(type), timestamp_(timestamp), options_(options) {}

std::shared_ptr<HIDEvent> HIDEvent::make(HIDEventType type, std::uint64_t timestamp, std::uint32_t options) {
    return std::make_shared<HIDEvent>(type, timestamp, options);
}

std::shared_ptr<HIDEvent> HIDEvent::pointerEvent(std::uint64_t timestamp, double x, double y, double z,
                                                 std::uint32_t buttonMask, std::uint32_t options) {
    auto e = make(HIDEventType::Pointer, timestamp, options);
    e->setDoubleValue(x, HIDField::PointerX);
    e->setDoubleValue(y, HIDField::PointerY);
    e->setDoubleValue(z, HIDField::PointerZ);
    e->setIntegerValue(buttonMask, HIDField::PointerButtonMask);
    return e;
}

namespace {
std::shared_ptr<HIDEvent> threeAxisEvent(HIDEventType type, HIDEventField first, std::uint64_t timestamp, double x,
                                         double y, double z, std::uint32_t options) {
    auto e = HIDEvent::make(type, timestamp, options);
    e->setDoubleValue(x, first);
    e->setDoubleValue(y, first + 1);
    e->setDoubleValue(z, first + 2);
    return e;
}
}  // namespace

std::shared_ptr<HIDEvent> HIDEvent::scrollEvent(std::uint64_t timestamp, double x, double y, double z,
                                                std::uint32_t options) {
    return threeAxisEvent(HIDEventType::Scroll, HIDField::ScrollX, timestamp, x, y, z, options);
}

std::shared_ptr<HIDEvent> HIDEvent::scaleEvent(std::uint64_t timestamp, double x, double y, double z,
                                               std::uint32_t options) {
    return threeAxisEvent(HIDEventType::Scale, HIDField::ScaleX, timestamp, x, y, z, options);
}

std::shared_ptr<HIDEvent> HIDEvent::rotationEvent(std::uint64_t timestamp, double x, double y, double z,
                                                  std::uint32_t options) {
    return threeAxisEvent(HIDEventType::Rotation, HIDField::RotationX, timestamp, x, y, z, options);
}

std::shared_ptr<HIDEvent> HIDEvent::buttonEvent(std::uint64_t timestamp, std::uint32_t buttonMask,
                                                std::uint32_t options) {
    auto e = make(HIDEventType::Button, timestamp, options);
    e->setIntegerValue(buttonMask, HIDField::ButtonMask);
    return e;
}

std::shared_ptr<HIDEvent> HIDEvent::digitizerEvent(std::uint64_t timestamp, HIDTransducerType transducer,
                                                   std::uint32_t options) {
    auto e = make(HIDEventType::Digitizer, timestamp, options);
    e->setIntegerValue(static_cast<std::int64_t>(transducer), HIDField::DigitizerType);
    return e;
}

std::shared_ptr<HIDEvent> HIDEvent::keyboardEvent(std::uint64_t timestamp, std::uint32_t usagePage,
                                                  std::uint32_t usage, bool down, std::uint32_t options) {
    auto e = make(HIDEventType::Keyboard, timestamp, options);
    e->setIntegerValue(usagePage, HIDField::KeyboardUsagePage);
    e->setIntegerValue(usage, HIDField::KeyboardUsage);
    e->setIntegerValue(down ? 1 : 0, HIDField::KeyboardDown);
    return e;
}

std::shared_ptr<HIDEvent> HIDEvent::vendorDefinedEvent(std::uint64_t timestamp, std::uint32_t usagePage,
                                                       std::uint32_t usage, std::uint32_t version,
                                                       const std::uint8_t* data, std::size_t length,
                                                       std::uint32_t options) {
    auto e = make(HIDEventType::VendorDefined, timestamp, options);
    e->setIntegerValue(usagePage, HIDField::VendorDefinedUsagePage);
    e->setIntegerValue(usage, HIDField::VendorDefinedUsage);
    e->setIntegerValue(version, HIDField::VendorDefinedVersion);
    e->setVendorDefinedData(data, length);
    return e;
}

void HIDEvent::setVendorDefinedData(const std::uint8_t* data, std::size_t length) {
    if (!data) length = 0;
    vendorData_.assign(data, data + length);
}

bool HIDEvent::conformsToEventType(HIDEventType type) const {
    if (type_ == type) return true;
    for (const auto& child : children_)
        if (child && child->conformsToEventType(type)) return true;
    return false;
}

void HIDEvent::setIntegerValue(std::int64_t value, HIDEventField field) {
    if (Slot* s = slot(field)) *s = Slot{SlotKind::Integer, value, 0.0};
}

void HIDEvent::setDoubleValue(double value, HIDEventField field) {
    if (Slot* s = slot(field)) *s = Slot{SlotKind::Real, 0, value};
}

void HIDEvent::appendEvent(std::shared_ptr<HIDEvent> child) {
    if (!child || child.get() == this) return;
    child->parent_ = weak_from_this();
    children_.push_back(std::move(child));
}

bool HIDEvent::removeEvent(const HIDEvent* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            (*it)->parent_.reset();
            children_.erase(it);
            return true;
        }
    }
    return false;
}

std::shared_ptr<HIDEvent> HIDEvent::copy() const {
    auto e = std::make_shared<HIDEvent>(type_, timestamp_, options_);
    e->senderID_ = senderID_;
    e->phase_ = phase_;
    e->fields_ = fields_;
    e->vendorData_ = vendorData_;
    e->children_.reserve(children_.size());
    for (const auto& child : children_) e->appendEvent(child->copy());
    return e;
}

void HIDEvent::assignFrom(const HIDEvent& other) {
    type_ = other.type_;
    timestamp_ = other.timestamp_;
    senderID_ = other.senderID_;
    phase_ = other.phase_;
    options_ = other.options_;
    fields_ = other.fields_;
    vendorData_.assign(other.vendorData_.begin(), other.vendorData_.end());
    const std::size_t n = other.children_.size();
    while (children_.size() > n) {
        children_.back()->parent_.reset();
        children_.pop_back();
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i < children_.size()) {
            children_[i]->assignFrom(*other.children_[i]);
        } else {
            appendEvent(other.children_[i]->copy());
        }
    }
}

std::string HIDEvent::description() const {
    std::string text = toString(type_);
    char buf[96];
    std::snprintf(buf, sizeof buf, "(t=%llu sender=0x%llX", static_cast<unsigned long long>(timestamp_),
                  static_cast<unsigned long long>(senderID_));
    text += buf;
    if (phase_ != HIDEventPhase::None) text += " phase=" + phaseDescription(phase_);
    const std::uint32_t base = static_cast<std::uint32_t>(type_) << 16;
    for (std::uint32_t i = 0; i < kMaxFieldIndex; ++i) {
        const Slot& s = fields_[i];
        if (s.kind == SlotKind::Unset) continue;
        const char* name = fieldName(base + i);
        std::string label = name ? name : [&] {
            char n[16];
            std::snprintf(n, sizeof n, "0x%X", base + i);
            return std::string(n);
        }();
        if (s.kind == SlotKind::Integer)
            std::snprintf(buf, sizeof buf, " %s=%lld", label.c_str(), static_cast<long long>(s.integer));
        else
            std::snprintf(buf, sizeof buf, " %s=%.6g", label.c_str(), s.real);
        text += buf;
    }
    if (!vendorData_.empty()) {
        text += " data=";
        for (std::size_t i = 0; i < vendorData_.size(); ++i) {
            std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", vendorData_[i]);
            text += buf;
        }
    }
    text += ")";
    if (!children_.empty()) {
        text += " [";
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (i) text += ", ";
            text += children_[i]->description();
        }
        text += "]";
    }
    return text;
}

}  // namespace vorn
