#include "DGHIDEventLumbrelPath.h"

#include "DGEventPredicates.h"

#include <cstdio>

namespace digitra {

DGHIDEventLumbrelPath::DGHIDEventLumbrelPath(std::uint64_t senderID) : DGHIDEventPath(senderID) {}

std::shared_ptr<DGHIDEventLumbrelPath> DGHIDEventLumbrelPath::make(std::uint64_t senderID) {
    return std::make_shared<DGHIDEventLumbrelPath>(senderID);
}

bool DGHIDEventLumbrelPath::move(const vorn::HIDEvent* event) {
    const std::size_t ordinal = count_;
    if (!DGHIDEventPath::move(event)) return false;
    if (latest_.pressureWillUpdate()) {
        if (waitingCount_ == kMaxWaitingTouches) {  // give up the oldest
            head_ = (head_ + 1) % kMaxWaitingTouches;
            --waitingCount_;
        }
        waiting_[(head_ + waitingCount_) % kMaxWaitingTouches] = Waiting{latest_, ordinal};
        ++waitingCount_;
    }
    return true;
}

bool DGHIDEventLumbrelPath::update(const vorn::HIDEvent* event) {
    if (!pressureDidUpdate(event) || !isTouching(event)) return false;
    const vorn::HIDEvent* contact = findStylusContact(event);
    const std::int64_t generation =
        (contact ? contact : event)->integerValueForField(vorn::HIDField::DigitizerGenerationCount);
    for (std::size_t i = 0; i < waitingCount_; ++i) {
        Waiting& w = waiting_[(head_ + i) % kMaxWaitingTouches];
        if (w.touch.generationCount() != generation) continue;
        w.touch.update(contact ? contact : event);
        replaceTouch(w.ordinal, w.touch);
        // Close the gap: later entries move one place toward the head.
        for (std::size_t j = i; j + 1 < waitingCount_; ++j)
            waiting_[(head_ + j) % kMaxWaitingTouches] = waiting_[(head_ + j + 1) % kMaxWaitingTouches];
        --waitingCount_;
        return true;
    }
    return false;
}

bool DGHIDEventLumbrelPath::expectUpdates() {
    expectUpdates_ = waitingCount_ != 0;
    return expectUpdates_;
}

std::string DGHIDEventLumbrelPath::description() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Lumbrel path 0x%lX (senderID = 0x%llX, phase = %s, index = %d, expectUpdates = %s, "
                  "numOfTouches = %d, willUpdateTouches = %d)",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)),
                  static_cast<unsigned long long>(senderID_), toString(phase_), static_cast<int>(index_),
                  expectUpdates_ ? "YES" : "NO", static_cast<int>(count_), static_cast<int>(waitingCount_));
    return text;
}

}  // namespace digitra
