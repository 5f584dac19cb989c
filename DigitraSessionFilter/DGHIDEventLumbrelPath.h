// A stylus contact path that also waits for pressure corrections: the
// touches whose pressure will update, oldest first, are matched with the
// corrected copies by generation count. At most kMaxWaitingTouches wait; an
// older one beyond that is given up (the combinator sends a touch at the
// latest after 56 newer ones).
#pragma once

#include "DGHIDEventPath.h"

#include <array>

namespace digitra {

class DGHIDEventLumbrelPath : public DGHIDEventPath {
public:
    static constexpr std::size_t kMaxWaitingTouches = 64;

    explicit DGHIDEventLumbrelPath(std::uint64_t senderID);
    static std::shared_ptr<DGHIDEventLumbrelPath> make(std::uint64_t senderID);

    bool isLumbrelPath() const override { return true; }
    bool move(const vorn::HIDEvent* event) override;
    // Applies a corrected copy to the waiting touch of its generation count.
    bool update(const vorn::HIDEvent* event);
    // Recomputed from the waiting touches, stored and answered.
    bool expectUpdates();
    bool storedExpectUpdates() const { return expectUpdates_; }
    std::size_t willUpdateCount() const { return waitingCount_; }
    std::string description() const override;

private:
    struct Waiting {
        DGHIDEventLumbrelTouch touch;
        std::size_t ordinal = 0;
    };
    std::array<Waiting, kMaxWaitingTouches> waiting_{};  // ring, oldest at head_
    std::size_t head_ = 0;
    std::size_t waitingCount_ = 0;
    bool expectUpdates_ = false;
};

}  // namespace digitra
