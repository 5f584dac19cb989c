// Keys of a window standing in for the hardware buttons: the key of a button
// going down and up is a press of that button, told apart on the main run
// loop's clock and handed to the hardware-button service, which routes it by
// kind and priority like any other press.
//
//   DKHardwareButtonKeyRouter router;            // presses go to DKHardwareButtonService::sharedInstance()
//   router.keyDown(kDKButtonKindHome);
//   router.keyUp(kDKButtonKindHome);              // a single press, once 0.3 s pass without a second
//
// Released with no second press within kDoublePressInterval: a single press.
// Down again within it: a double press, at that second press. Held for
// kLongPressDuration: a long press, while still held. A key down while the
// button is already down (auto-repeat) changes nothing. Main thread.
#pragma once

#include "Deckhall/DKHardwareButtonService.h"
#include "Foundation/RunLoop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class DKHardwareButtonKeyRouter {
public:
    static constexpr double kDoublePressInterval = 0.3;
    static constexpr double kLongPressDuration = 0.8;

    using Sink = std::function<void(std::int64_t kind, DKButtonPress press)>;
    // No sink: the shared hardware-button service.
    explicit DKHardwareButtonKeyRouter(Sink sink = {});
    ~DKHardwareButtonKeyRouter();
    DKHardwareButtonKeyRouter(const DKHardwareButtonKeyRouter&) = delete;
    DKHardwareButtonKeyRouter& operator=(const DKHardwareButtonKeyRouter&) = delete;

    void keyDown(std::int64_t kind);
    void keyUp(std::int64_t kind);

    // The table this follows:
    //   Idle        down -> Down (arms the long press)
    //   Down        up -> Released (arms the double-press wait); timer -> Held, long press
    //   Released    down -> SecondDown, double press; timer -> Idle, single press
    //   SecondDown  up -> Idle
    //   Held        up -> Idle
    // Every other event leaves the state as it is.
    enum class State { Idle, Down, Released, SecondDown, Held };
    enum class Event { KeyDown, KeyUp, Timer };
    static const char* toString(State state);
    static const char* toString(Event event);
    State stateOfButton(std::int64_t kind) const;

private:
    struct Button {
        State state = State::Idle;
        vorn::TimerHandle timer;
    };
    void dispatch(std::int64_t kind, Event event);
    State handleIdle(Button& button, std::int64_t kind, Event event);
    State handleDown(Button& button, std::int64_t kind, Event event);
    State handleReleased(Button& button, std::int64_t kind, Event event);
    State handleSecondDown(Button& button, std::int64_t kind, Event event);
    State handleHeld(Button& button, std::int64_t kind, Event event);
    void arm(Button& button, std::int64_t kind, double seconds);

    Sink sink_;
    std::map<std::int64_t, Button> buttons_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
