#include "Deckhall/DKHardwareButtonKeyRouter.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.deckhall", "Buttons");
    return logger;
}
}  // namespace

DKHardwareButtonKeyRouter::DKHardwareButtonKeyRouter(Sink sink) : sink_(std::move(sink)) {
    if (!sink_) sink_ = [](std::int64_t kind, DKButtonPress press) { DKHardwareButtonService::sharedInstance().press(kind, press); };
}

DKHardwareButtonKeyRouter::~DKHardwareButtonKeyRouter() {
    *alive_ = false;
    for (auto& [kind, button] : buttons_) button.timer.cancel();
}

const char* DKHardwareButtonKeyRouter::toString(State state) {
    switch (state) {
    case State::Idle: return "Idle";
    case State::Down: return "Down";
    case State::Released: return "Released";
    case State::SecondDown: return "SecondDown";
    case State::Held: return "Held";
    }
    return "?";
}

const char* DKHardwareButtonKeyRouter::toString(Event event) {
    switch (event) {
    case Event::KeyDown: return "KeyDown";
    case Event::KeyUp: return "KeyUp";
    case Event::Timer: return "Timer";
    }
    return "?";
}

DKHardwareButtonKeyRouter::State DKHardwareButtonKeyRouter::stateOfButton(std::int64_t kind) const {
    auto found = buttons_.find(kind);
    return found == buttons_.end() ? State::Idle : found->second.state;
}

void DKHardwareButtonKeyRouter::keyDown(std::int64_t kind) { dispatch(kind, Event::KeyDown); }
void DKHardwareButtonKeyRouter::keyUp(std::int64_t kind) { dispatch(kind, Event::KeyUp); }

void DKHardwareButtonKeyRouter::arm(Button& button, std::int64_t kind, double seconds) {
    button.timer.cancel();
    button.timer = vorn::RunLoop::main().after(seconds, [this, kind, alive = alive_] {
        if (*alive) dispatch(kind, Event::Timer);
    });
}

void DKHardwareButtonKeyRouter::dispatch(std::int64_t kind, Event event) {
    VORN_ASSERT_MAIN_THREAD();
    Button& button = buttons_[kind];
    const State from = button.state;
    State to = from;
    switch (from) {
    case State::Idle: to = handleIdle(button, kind, event); break;
    case State::Down: to = handleDown(button, kind, event); break;
    case State::Released: to = handleReleased(button, kind, event); break;
    case State::SecondDown: to = handleSecondDown(button, kind, event); break;
    case State::Held: to = handleHeld(button, kind, event); break;
    }
    button.state = to;
    log().debug("Button kind %lld: state %s, event %s -> state %s", static_cast<long long>(kind), toString(from), toString(event), toString(to));
}

DKHardwareButtonKeyRouter::State DKHardwareButtonKeyRouter::handleIdle(Button& button, std::int64_t kind, Event event) {
    switch (event) {
    case Event::KeyDown: arm(button, kind, kLongPressDuration); return State::Down;
    case Event::KeyUp:
    case Event::Timer: return State::Idle;
    }
    return State::Idle;
}

DKHardwareButtonKeyRouter::State DKHardwareButtonKeyRouter::handleDown(Button& button, std::int64_t kind, Event event) {
    switch (event) {
    case Event::KeyDown: return State::Down;  // auto-repeat
    case Event::KeyUp: arm(button, kind, kDoublePressInterval); return State::Released;
    case Event::Timer: sink_(kind, DKButtonPress::Long); return State::Held;
    }
    return State::Down;
}

DKHardwareButtonKeyRouter::State DKHardwareButtonKeyRouter::handleReleased(Button& button, std::int64_t kind, Event event) {
    switch (event) {
    case Event::KeyDown: button.timer.cancel(); sink_(kind, DKButtonPress::Double); return State::SecondDown;
    case Event::KeyUp: return State::Released;
    case Event::Timer: sink_(kind, DKButtonPress::Single); return State::Idle;
    }
    return State::Released;
}

DKHardwareButtonKeyRouter::State DKHardwareButtonKeyRouter::handleSecondDown(Button&, std::int64_t, Event event) {
    switch (event) {
    case Event::KeyDown:
    case Event::Timer: return State::SecondDown;
    case Event::KeyUp: return State::Idle;
    }
    return State::SecondDown;
}

DKHardwareButtonKeyRouter::State DKHardwareButtonKeyRouter::handleHeld(Button&, std::int64_t, Event event) {
    switch (event) {
    case Event::KeyDown:
    case Event::Timer: return State::Held;
    case Event::KeyUp: return State::Idle;
    }
    return State::Held;
}
