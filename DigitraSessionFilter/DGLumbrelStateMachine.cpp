#include "DGLumbrelStateMachine.h"

#include "DGEventPredicates.h"
#include "DGHIDServicePair.h"
#include "DGLogging.h"
#include "DGLumbrelManager.h"

#include "Kernel/KernelTrace.h"

namespace digitra {

namespace F = vorn::HIDField;
using vorn::KernelTrace;

namespace {
const vorn::Logger& log() { return DGLoggingLumbrelStateMachine(); }
}  // namespace

const char* toString(DGLumbrelState state) {
    switch (state) {
    case DGLumbrelState::LiftOff: return "LiftOff";
    case DGLumbrelState::Touch: return "Touch";
    case DGLumbrelState::Hover: return "Hover";
    }
    return "Unknown";
}

const char* toString(DGLumbrelStateInput input) {
    switch (input) {
    case DGLumbrelStateInput::TouchDown: return "TouchDown";
    case DGLumbrelStateInput::LiftOff: return "Liftoff";
    case DGLumbrelStateInput::LiftOffTimeout: return "LiftOff Timeout";
    }
    return "Unknown";
}

DGLumbrelStateMachine::DGLumbrelStateMachine(std::weak_ptr<DGLumbrelManager> manager,
                                             const std::shared_ptr<DGHIDServicePair>& pair,
                                             std::uint64_t liftOffTimeoutMs)
    : group_(std::make_shared<vorn::DispatchGroup>()),
      queue_(vorn::DispatchQueue::makeSerial(kQueueLabel)),
      timer_(vorn::DispatchTimerSource::make(queue_)),
      liftOffTimeoutMs_(liftOffTimeoutMs),
      pair_(pair),
      manager_(std::move(manager)) {
    // The handler runs on the machine's queue, where the destructor's disarm
    // also runs: it never sees a destroyed machine.
    timer_->setEventHandler([this] { timeout(); });
}

DGLumbrelStateMachine::~DGLumbrelStateMachine() {
    active_ = false;
    queue_->sync([this] { suspendLiftOffTimer(); });
    group_->wait();
    timer_->setTimer(vorn::DispatchTimerSource::kNever, vorn::DispatchTimerSource::kNever, 0);
    timer_->resume();
    timer_->cancel();
    queue_->drain();
}

EventRef DGLumbrelStateMachine::filter(const ServiceRef&, EventRef event) {
    if (!event || !active_ || !isHand(event.get()) || event->children().size() != 1) return event;
    const auto& child = event->children().front();
    if (!isStylus(child.get()) || child->integerValueForField(F::DigitizerDidUpdateMask) != 0) return event;
    const int input = child->integerValueForField(F::DigitizerTouch) != 0 ? 0 : 1;
    if (input == lastQueuedInput_) return event;
    lastQueuedInput_ = input;
    group_->enter();
    auto group = group_;
    queue_->async([this, group, input] {
        advance(static_cast<DGLumbrelStateInput>(input));
        group->leave();
    });
    return event;
}

void DGLumbrelStateMachine::advance(DGLumbrelStateInput input) {
    switch (input) {
    case DGLumbrelStateInput::TouchDown:
        if (touching_) return;
        touching_ = true;
        break;
    case DGLumbrelStateInput::LiftOff:
        if (!touching_) return;
        touching_ = false;
        break;
    case DGLumbrelStateInput::LiftOffTimeout: break;
    }
    switch (state_) {
    case DGLumbrelState::LiftOff: handleLiftOff(input); break;
    case DGLumbrelState::Touch: handleTouch(input); break;
    case DGLumbrelState::Hover: handleHover(input); break;
    }
}

void DGLumbrelStateMachine::transition(DGLumbrelStateInput input, DGLumbrelState next) {
    log().debug("{%{public}s} : [%{public}s] => [%{public}s]", toString(input), toString(state_), toString(next));
    state_ = next;
}

void DGLumbrelStateMachine::handleLiftOff(DGLumbrelStateInput input) {
    switch (input) {
    case DGLumbrelStateInput::TouchDown:
        transition(input, DGLumbrelState::Touch);
        sendTipState(static_cast<std::uint32_t>(DGLumbrelMessageTipState::Touching));
        break;
    case DGLumbrelStateInput::LiftOff:
    case DGLumbrelStateInput::LiftOffTimeout: break;
    }
}

void DGLumbrelStateMachine::handleTouch(DGLumbrelStateInput input) {
    switch (input) {
    case DGLumbrelStateInput::LiftOff:
        transition(input, DGLumbrelState::Hover);
        log().debug("Start lift off timer (%llu ms)", liftOffTimeoutMs_);
        startLiftOffTimer(liftOffTimeoutMs_);
        break;
    case DGLumbrelStateInput::TouchDown:
    case DGLumbrelStateInput::LiftOffTimeout: break;
    }
}

void DGLumbrelStateMachine::handleHover(DGLumbrelStateInput input) {
    switch (input) {
    case DGLumbrelStateInput::TouchDown:
        transition(input, DGLumbrelState::Touch);
        suspendLiftOffTimer();
        break;
    case DGLumbrelStateInput::LiftOffTimeout:
        transition(input, DGLumbrelState::LiftOff);
        sendTipState(static_cast<std::uint32_t>(DGLumbrelMessageTipState::NotTouching));
        break;
    case DGLumbrelStateInput::LiftOff: break;
    }
}

void DGLumbrelStateMachine::sendTipState(std::uint32_t state) {
    auto manager = manager_.lock();
    auto pair = pair_.lock();
    if (!manager || !pair) return;
    log().debug(state == 2 ? "Send touching state" : "Send not touching state");
    manager->sendTipStateToLumbrel(pair->lumbrelService(), state);
}

void DGLumbrelStateMachine::startLiftOffTimer(std::uint64_t ms) {
    if (timerArmed_) {
        KernelTrace::emit(kDGTraceError);
        log().error("Failed to start liftoff timer with %llums interval because it is already running.", ms);
        return;
    }
    if (!timer_) {
        KernelTrace::emit(kDGTraceError);
        log().error("Failed to start liftoff timer with %llums interval because timer is nil.", ms);
        return;
    }
    timer_->setTimer(static_cast<double>(ms) / 1000.0, vorn::DispatchTimerSource::kNever, 100000e-9);
    timer_->resume();
    group_->enter();
    timerArmed_ = true;
}

void DGLumbrelStateMachine::suspendLiftOffTimer() {
    if (!timerArmed_) return;
    log().debug("Suspend liftoff timer");
    timer_->suspend();
    timerArmed_ = false;
    group_->leave();
}

void DGLumbrelStateMachine::timeout() {
    if (!timerArmed_) return;
    timer_->suspend();
    timerArmed_ = false;
    advance(DGLumbrelStateInput::LiftOffTimeout);
    group_->leave();
}

}  // namespace digitra
