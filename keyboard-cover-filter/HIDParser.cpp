#include "HIDParser.h"

#include "FendletLogging.h"

namespace fendlet {

HIDParser::HIDParser(DispatchHandler dispatchHandler, float height, float width)
    : dispatchHandler_(std::move(dispatchHandler)), pathStates_(height, width) {}

std::shared_ptr<vorn::HIDEvent> HIDParser::handleContactFrame(double frameTime,
                                                              const std::shared_ptr<vorn::HIDEvent>& event) {
    if (!event) return nullptr;
    std::int64_t offending = 0;
    if (const char* why = HIDPathStateBasic::checkContactFrame(*event, &offending)) {
        ++droppedFrames_;
        LoggingServiceFilter().error("%{public}s Dropping frame at %llu: %{public}s (%lld)",
                                     "-[HIDParser handleContactFrame:baseEvent:]",
                                     static_cast<unsigned long long>(event->timestamp()), why,
                                     static_cast<long long>(offending));
        return nullptr;
    }
    pathStates_.unpackContactFrame(event.get(), frameTime);
    pathStates_.updateButtonState(*event);
    pathStates_.postFilteringTasks(*event);
    handStats_.processHandState(pathStates_);
    handMotionExtractor_.processHandMotion(pathStates_, handStats_.numFingersTouching(),
                                           handStats_.lastNumFingersTouching(), 0);
    auto handEvent = gestureParser_.prepareHandEventforUI(handStats_, event);
    auto answer = gestureParser_.parseHandGesturesCreateHIDEvents(handStats_, handMotionExtractor_, handEvent, *event,
                                                                  dispatchHandler_, tapToClickEnabled_,
                                                                  twoFingersSecondaryClickEnabled_);
    pathStates_.setEngagedinGesture(handStats_.engagedinGesture());
    return answer;
}

}  // namespace fendlet
