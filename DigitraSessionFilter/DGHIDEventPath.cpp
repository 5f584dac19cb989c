#include "DGHIDEventPath.h"

#include "DGEventPredicates.h"

#include <cstdio>

namespace digitra {

const char* toString(DGHIDEventPathPhase phase) {
    switch (phase) {
    case DGHIDEventPathPhase::Began: return "Began";
    case DGHIDEventPathPhase::Moved: return "Moved";
    case DGHIDEventPathPhase::Ended: return "Ended";
    case DGHIDEventPathPhase::Cancelled: return "Cancelled";
    }
    return "Unknown";
}

DGHIDEventPath::DGHIDEventPath(std::uint64_t senderID) : senderID_(senderID) {}

std::shared_ptr<DGHIDEventPath> DGHIDEventPath::make(std::uint64_t senderID) {
    return std::make_shared<DGHIDEventPath>(senderID);
}

std::size_t DGHIDEventPath::add(const DGHIDEventLumbrelTouch& touch) {
    if (count_ == 0) index_ = touch.index();
    latest_ = touch;
    if (count_ < kKeptFirstTouches) first_[count_] = touch;
    return count_++;
}

void DGHIDEventPath::replaceTouch(std::size_t ordinal, const DGHIDEventLumbrelTouch& touch) {
    latest_ = touch;
    if (ordinal < kKeptFirstTouches) first_[ordinal] = touch;
}

bool DGHIDEventPath::move(const vorn::HIDEvent* event) {
    if (!event) return false;
    DGHIDEventLumbrelTouch touch;
    if (isStylus(event)) {
        touch = DGHIDEventLumbrelTouch(event);
    } else if (isFinger(event)) {
        // A finger sample carries only the base fields.
        static_cast<DGHIDEventTouch&>(touch) = DGHIDEventTouch(event);
    } else {
        return false;
    }
    if (count_ > 0 && touch.index() != index_) return false;
    add(touch);
    return true;
}

std::string DGHIDEventPath::description() const {
    char text[160];
    std::snprintf(text, sizeof text, "Path 0x%lX (senderID = 0x%llX, phase = %s, index = %d)",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)),
                  static_cast<unsigned long long>(senderID_), toString(phase_), static_cast<int>(index_));
    return text;
}

}  // namespace digitra
