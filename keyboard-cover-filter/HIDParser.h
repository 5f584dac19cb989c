// Runs every digitizer frame of one service through the pipeline, in a fixed
// order: unpack the contacts into paths, button state, post-filtering (resting
// thumb), hand statistics, hand motion, event preparation, gesture recognition
// and output events. Answers the event the filter hands on, or nullptr.
//
//   HIDParser parser(dispatch, 500, 1000);   // height and width in tenths of a millimetre
//   auto out = parser.handleContactFrame(double(frame->timestamp()), frame);
//
// A contact that cannot be taken in (see HIDPathStateBasic::refuseBadContacts)
// is skipped before any stage sees the frame, and the rest of the frame goes
// on; one error line per touch sequence says so. Runs on the
// caller's thread, one frame at a time; the dispatch handler may be called
// from inside handleContactFrame.
#pragma once

#include "HIDGestureParser.h"
#include "HIDHandMotion.h"
#include "HIDHandStatistics.h"
#include "HIDPathStates.h"

#include "HID/HIDEvent.h"

#include <functional>
#include <memory>

namespace fendlet {

class HIDParser {
public:
    using DispatchHandler = HIDGestureParser::Dispatcher;

    HIDParser(DispatchHandler dispatchHandler, float height, float width);

    std::shared_ptr<vorn::HIDEvent> handleContactFrame(double frameTime, const std::shared_ptr<vorn::HIDEvent>& event);

    bool tapToClickEnabled() const { return tapToClickEnabled_; }
    void setTapToClickEnabled(bool v) { tapToClickEnabled_ = v; }
    bool twoFingersSecondaryClickEnabled() const { return twoFingersSecondaryClickEnabled_; }
    void setTwoFingersSecondaryClickEnabled(bool v) { twoFingersSecondaryClickEnabled_ = v; }
    const DispatchHandler& dispatchHandler() const { return dispatchHandler_; }
    void setDispatchHandler(DispatchHandler h) { dispatchHandler_ = std::move(h); }

    HIDPathStates& pathStates() { return pathStates_; }
    HIDHandStatistics& handStats() { return handStats_; }
    HIDHandMotion& handMotionExtractor() { return handMotionExtractor_; }
    HIDGestureParser& gestureParser() { return gestureParser_; }
    // Contacts skipped or held in place since creation (refuseBadContacts).
    std::uint64_t refusedContacts() const { return refusedContacts_; }

private:
    bool tapToClickEnabled_ = false;
    bool twoFingersSecondaryClickEnabled_ = false;
    DispatchHandler dispatchHandler_;
    HIDPathStates pathStates_;
    HIDHandStatistics handStats_;
    HIDHandMotion handMotionExtractor_;
    HIDGestureParser gestureParser_;
    std::uint64_t refusedContacts_ = 0;
    bool refusalLogged_ = false;  // in the current touch sequence
};

}  // namespace fendlet
