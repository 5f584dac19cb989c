// The display's commits: what the windows show reaches the screen in a
// commit, which paints every shown window (its pending layouts have run
// before it). Work that must wait until a screen is really on display, such
// as a user switch behind the getting-ready screen, runs after the next one:
//
//   DisplayCommit::afterNextCommit([weak] { if (auto self = weak.lock()) self->go(); });
//
// The first block queued schedules a commit on the main run loop, behind the
// work already posted there (pending layouts among it); blocks queued while a
// commit's blocks run wait for the following commit. Never runs a block
// synchronously. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace vorn::ui {

class DisplayCommit {
public:
    static void afterNextCommit(std::function<void()> block);
    static std::uint64_t commitCount();  // commits made so far in this process
};

}  // namespace vorn::ui
