#include "HIDParser.h"

#include "FendletLogging.h"

namespace fendlet {

HIDParser::HIDParser(DispatchHandler dispatchHandler, float height, float width)
    : dispatchHandler_(std::move(dispatchHandler)), pathStates_(height, width) {}

std::shared_ptr<vorn::HIDEvent> HIDParser::handleContactFrame(double frameTime,
                                                              const std::shared_ptr<vorn::HIDEvent>& event) {
    if (!event) return nullptr;
    HIDPathStateBasic::RefusedContact first;
    if (const std::size_t refused = pathStates_.refuseBadContacts(*event, &first)) {
        refusedContacts_ += refused;
        // One line per touch sequence: a contact that stays bad would otherwise log every frame.
        if (!refusalLogged_)
            LoggingServiceFilter().error(
                "%{public}s Skipping a contact at %llu: %{public}s (%lld); %zu in this frame, the rest of the frame "
                "goes on (further ones in this touch sequence are not logged)",
                "-[HIDParser handleContactFrame:baseEvent:]", static_cast<unsigned long long>(event->timestamp()),
                first.why, static_cast<long long>(first.value), refused);
        refusalLogged_ = true;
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
    if (!pathStates_.anyTouching()) refusalLogged_ = false;  // the touch sequence is over
    return answer;
}

}  // namespace fendlet
