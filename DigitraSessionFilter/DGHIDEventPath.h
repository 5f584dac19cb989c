// The samples of one contact path with its phase. To keep memory bounded for
// contacts that last long, a path keeps what its readers use: the latest
// touch, the first three touches and how many were added.
//
//   auto path = DGHIDEventPath::make(senderID);
//   path->move(child.get());   // false for a child of another index or kind
#pragma once

#include "DGHIDEventLumbrelTouch.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace digitra {

enum class DGHIDEventPathPhase : std::uint64_t { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };
const char* toString(DGHIDEventPathPhase phase);

class DGHIDEventPath {
public:
    static constexpr std::size_t kKeptFirstTouches = 3;

    explicit DGHIDEventPath(std::uint64_t senderID);
    virtual ~DGHIDEventPath() = default;
    static std::shared_ptr<DGHIDEventPath> make(std::uint64_t senderID);

    std::int64_t index() const { return index_; }
    DGHIDEventPathPhase phase() const { return phase_; }
    void setPhase(DGHIDEventPathPhase phase) { phase_ = phase; }
    std::uint64_t senderID() const { return senderID_; }
    const DGHIDEventLumbrelTouch& latestTouch() const { return latest_; }
    std::size_t touchCount() const { return count_; }
    // The i-th touch of the path (i < min(3, touchCount())).
    const DGHIDEventLumbrelTouch& touchAt(std::size_t i) const { return first_[i]; }

    virtual bool isLumbrelPath() const { return false; }
    virtual bool move(const vorn::HIDEvent* event);
    virtual std::string description() const;

protected:
    // Adds a touch; answers its ordinal in the path.
    std::size_t add(const DGHIDEventLumbrelTouch& touch);
    void replaceTouch(std::size_t ordinal, const DGHIDEventLumbrelTouch& touch);

    std::int64_t index_ = 0;
    DGHIDEventPathPhase phase_ = DGHIDEventPathPhase::Began;
    std::uint64_t senderID_;
    DGHIDEventLumbrelTouch latest_;
    std::array<DGHIDEventLumbrelTouch, kKeptFirstTouches> first_{};
    std::size_t count_ = 0;
};

}  // namespace digitra
