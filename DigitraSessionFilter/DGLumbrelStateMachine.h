// The tip state machine, last filter of a pair's chain: turns the touch flag
// of the pair's lone stylus contact into Tip State messages to the stylus
// link, reporting a lift-off only after the lift-off timeout passed without a
// new touch. It only observes: every event leaves it unchanged.
//
//   state     input              next      action
//   LiftOff   0 touch down       Touch     send Tip State 2 (touching)
//   Touch     1 lift-off         Hover     arm the lift-off timer
//   Hover     0 touch down       Touch     disarm the lift-off timer
//   Hover     2 lift-off timeout LiftOff   send Tip State 1 (not touching)
//   (every other pair: nothing)
//
// filter() runs on the session queue and hands inputs to the machine's own
// serial queue, where the state, the touching and armed flags and the timer
// live. The destructor (on the teardown queue) disarms the timer by a
// synchronous hop to that queue and waits for queued inputs, so no handler
// runs later.
#pragma once

#include "DGFilterInterface.h"

#include "Foundation/DispatchGroup.h"
#include "Foundation/DispatchTimerSource.h"

#include <atomic>
#include <memory>

namespace digitra {

class DGLumbrelManager;
class DGHIDServicePair;

enum class DGLumbrelState { LiftOff, Touch, Hover };
enum class DGLumbrelStateInput : int { TouchDown = 0, LiftOff = 1, LiftOffTimeout = 2 };
const char* toString(DGLumbrelState state);
const char* toString(DGLumbrelStateInput input);

class DGLumbrelStateMachine : public DGFilterInterface {
public:
    static constexpr const char* kQueueLabel = "com.quorvin.hid.sessionFilterPlugin.stateMachine";

    DGLumbrelStateMachine(std::weak_ptr<DGLumbrelManager> manager, const std::shared_ptr<DGHIDServicePair>& pair,
                          std::uint64_t liftOffTimeoutMs);
    ~DGLumbrelStateMachine() override;

    EventRef filter(const ServiceRef& service, EventRef event) override;
    void flush() override {}

    // On the machine's queue (tests wait for it with drain()).
    DGLumbrelState state() const { return state_; }
    const QueueRef& queue() const { return queue_; }
    std::uint64_t liftOffTimeoutMs() const { return liftOffTimeoutMs_; }

private:
    void advance(DGLumbrelStateInput input);
    void handleLiftOff(DGLumbrelStateInput input);
    void handleTouch(DGLumbrelStateInput input);
    void handleHover(DGLumbrelStateInput input);
    void transition(DGLumbrelStateInput input, DGLumbrelState next);
    void sendTipState(std::uint32_t state);
    void startLiftOffTimer(std::uint64_t ms);
    void suspendLiftOffTimer();
    void timeout();

    DGLumbrelState state_ = DGLumbrelState::LiftOff;
    std::atomic<bool> active_{true};
    bool touching_ = false;
    bool timerArmed_ = false;
    std::shared_ptr<vorn::DispatchGroup> group_;
    QueueRef queue_;
    std::shared_ptr<vorn::DispatchTimerSource> timer_;
    std::uint64_t liftOffTimeoutMs_;
    std::weak_ptr<DGHIDServicePair> pair_;
    std::weak_ptr<DGLumbrelManager> manager_;
    // Session queue only: the last input handed over. Inputs that repeat it
    // change nothing on the machine (it ignores a touch while touching and a
    // lift while lifted), so they are not handed over at all.
    int lastQueuedInput_ = -1;
};

}  // namespace digitra
