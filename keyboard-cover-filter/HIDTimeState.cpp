#include "HIDTimeState.h"

namespace fendlet {

void HIDTimeState::updateFrameTimestamp(double time) {
    previousTimestamp_ = currentTimestamp_;
    currentTimestamp_ = time;
}

}  // namespace fendlet
