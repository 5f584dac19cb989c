// The current and the previous frame time of a frame-driven component of the
// pipeline (path states, finger map, hand motion, hand statistics). Frame times
// are counts of the monotonic clock held as doubles.
#pragma once

namespace fendlet {

class HIDTimeState {
public:
    void updateFrameTimestamp(double time);
    double frameInterval() const { return currentTimestamp_ - previousTimestamp_; }

    double currentTimestamp() const { return currentTimestamp_; }
    void setCurrentTimestamp(double t) { currentTimestamp_ = t; }
    double previousTimestamp() const { return previousTimestamp_; }
    void setPreviousTimestamp(double t) { previousTimestamp_ = t; }

private:
    double currentTimestamp_ = 0;
    double previousTimestamp_ = 0;
};

}  // namespace fendlet
