#include "HIDGestureParser.h"

#include "FendletLogging.h"
#include "FendletMath.h"
#include "HIDScaleEvent.h"

#include <algorithm>
#include <cmath>

namespace fendlet {

using vorn::HIDEvent;
namespace HIDField = vorn::HIDField;
namespace HIDEventPhase = vorn::HIDEventPhase;

namespace {

constexpr const char* kCreateMethod =
    "-[HIDGestureParser createGestureEvents:handMotion:handEvent:pointerEvent:gestureEvent:dispatcher:"
    "tapToClickEnabled:twoFingersSecondaryClickEnabled:]";
constexpr const char* kParseMethod =
    "-[HIDGestureParser parseHandGesturesCreateHIDEvents:handMotion:handEvent:dispatcher:tapToClickEnabled:"
    "twoFingersSecondaryClickEnabled:]";
constexpr const char* kCancelMethod = "-[HIDGestureParser cancelScrollMayBegin:pointerEvent:]";

constexpr std::int64_t kFingerTransducer = 2;
constexpr std::int64_t kChangedBits = 1 | 2 | 4;

}  // namespace

std::uint64_t HIDGestureParser::ms(double ticks) const { return ticksToWholeMilliseconds(ticks, timebase_); }

std::shared_ptr<HIDEvent> HIDGestureParser::prepareHandEventforUI(HIDHandStatistics& S, std::shared_ptr<HIDEvent> E) {
    if (!E) return nullptr;
    S.setWerePalmsRemoved(S.palmsRemoved());
    S.setPalmsRemoved(false);
    // The paths of the frame may outnumber its children (a touching contact the
    // device left out); never look past the last child.
    const std::size_t visit =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(S.numPaths(), 0)), E->children().size());
    std::size_t remaining = visit;
    for (std::size_t i = visit; i-- > 0;) {
        std::shared_ptr<HIDEvent> C = E->children()[i];
        const bool remembered = i < kRememberedChildren;
        const std::int64_t touch = C->integerValueForField(HIDField::DigitizerTouch);
        if (C->integerValueForField(HIDField::DigitizerType) != kFingerTransducer && touch != 0) {
            if (S.currentButtonState() != S.lastButtonState() && buttonPressed_) continue;
            E->removeEvent(C.get());
            --remaining;
            if (remembered) prevFinger_[i] = 0;
            continue;
        }
        C->setIntegerValue(counter_, HIDField::DigitizerGenerationCount);
        const std::int64_t n = C->integerValueForField(HIDField::DigitizerIndex);
        C->setIntegerValue(n + 1, HIDField::DigitizerIndex);
        C->setIntegerValue(n + 2, HIDField::DigitizerIdentity);
        const double x = C->doubleValueForField(HIDField::DigitizerX);
        const double y = C->doubleValueForField(HIDField::DigitizerY);
        if (touch != 0 || !remembered) {
            // A child beyond the remembered ones has no last position: it keeps its own.
            C->setDoubleValue(x, HIDField::DigitizerX);
            C->setDoubleValue(1 - y, HIDField::DigitizerY);
            if (remembered) {
                prevX_[i] = x;
                prevY_[i] = y;
            }
        } else {
            C->setDoubleValue(prevX_[i], HIDField::DigitizerX);
            C->setDoubleValue(1 - prevY_[i], HIDField::DigitizerY);
        }
        if (remembered) {
            if (prevFinger_[i] == 0) C->setIntegerValue(2, HIDField::DigitizerEventMask);
            prevFinger_[i] = 1;
        }
    }
    if (remaining == 0) {
        S.setPalmsRemoved(true);
        return nullptr;
    }
    if ((E->integerValueForField(HIDField::DigitizerEventMask) & kChangedBits) == 0 &&
        S.lastButtonState() == S.currentButtonState())
        return nullptr;
    const double x = E->doubleValueForField(HIDField::DigitizerX);
    const double y = E->doubleValueForField(HIDField::DigitizerY);
    if (E->integerValueForField(HIDField::DigitizerTouch) != 0) {
        E->setDoubleValue(x, HIDField::DigitizerX);
        E->setDoubleValue(1 - y, HIDField::DigitizerY);
        handPrevX_ = x;
        handPrevY_ = y;
    } else {
        E->setDoubleValue(handPrevX_, HIDField::DigitizerX);
        E->setDoubleValue(1 - handPrevY_, HIDField::DigitizerY);
    }
    E->setIntegerValue(counter_, HIDField::DigitizerGenerationCount);
    ++counter_;
    return E;
}

void HIDGestureParser::quantizeMotion(HIDHandMotion& M) const {
    HIDMotionVector d = M.pixelDeltas();
    d.x = static_cast<float>(truncateToInt32(d.x / kQuantum)) * kQuantum;
    d.y = static_cast<float>(truncateToInt32(d.y / kQuantum)) * kQuantum;
    M.setPixelDeltas(d);
}

bool HIDGestureParser::tapHasValidTimingAndStrength(const HIDHandStatistics& S, const HIDHandMotion& M, bool) const {
    return ms(S.timeSinceFingerTouch()) <= 249 && ms(S.timeSinceRecentFingerLiftoff()) <= 29 &&
           ms(S.timeSinceFingerTouch()) >= 1 && ms(S.timeSinceLastReset()) >= 250 &&
           ms(S.timeSinceLastButtonActivity()) >= 250 && M.lastMaxFingerSpeed() < 5;
}

void HIDGestureParser::parseGesture(HIDHandStatistics& S, HIDHandMotion& M) {
    const double now = S.currentTimestamp();
    const float m = M.maxAccumPixelDelta();
    prevGesture_ = currentGesture_;
    prevPhase_ = currentPhase_;
    M.setMotionDelta(0, 0, 0, 0);
    quantizeMotion(M);
    const HIDMotionVector pd = M.pixelDeltas();
    const std::int32_t touching = S.numFingersTouching();
    auto closeTogether = [&] {
        S.setTwoFingersClose(M.innermostOutermostSeparation_mm() < 260 &&
                             M.innermostOutermostVerticalSeparation_mm() < 120);
    };

    if (touching == 1) {
        const bool pointer = ms(now - S.t_firstFingerTouchDown()) >= 41 && m > 5 &&
                             ms(now - S.t_recentFingerLiftoff()) >= 21 && ms(now - S.t_recentScaleEnd()) >= 71 &&
                             ms(now - S.t_recentScrollEnd()) >= 51;
        if (pointer) {
            if (currentGesture_ == None || currentGesture_ == Pointer) {
                currentGesture_ = Pointer;
                M.setMotionDelta(pd.x, pd.y, 0, 0);
            } else {
                currentGesture_ = None;
                currentPhase_ = 0;
            }
        } else if (S.numFingersRestingInZone() == 1) {
            closeTogether();
        }
    }
    if (touching == 2) {
        if (m > 5) {
            S.setEngagedinGesture(true);
            HIDMotionVector acc = M.accumulatedDeltas();
            if ((m == acc.x || m == acc.y) && currentGesture_ <= Scroll && ms(now - S.t_recentFingerLiftoff()) >= 15) {
                currentGesture_ = Scroll;
                M.setMotionDelta(-2 * pd.x, -2 * pd.y, 0, 0);
            }
            acc = M.accumulatedDeltas();
            if ((m == acc.scale || m == acc.rotate) && currentGesture_ <= Rotate && currentGesture_ != Scroll &&
                S.numFingersRestingInZone() == 0 && S.maxFingersTouching() <= 2) {
                const double k = std::max(std::fabs(static_cast<double>(pd.scale)), std::fabs(static_cast<double>(pd.rotate)));
                if (k == std::fabs(static_cast<double>(pd.scale))) {
                    currentGesture_ = Scale;
                    M.setMotionDelta(0, 0, pd.scale * 0.01f, 0);
                } else if (k == std::fabs(static_cast<double>(pd.rotate))) {
                    currentGesture_ = Rotate;
                    M.setMotionDelta(0, 0, 0, pd.rotate * 0.01f);
                }
            }
        } else {
            closeTogether();
        }
    }
    if (((S.numFingersRestingInZone() == 1 && touching == 1) || touching == 2) && prevGesture_ != Scroll && m == 0 &&
        currentGesture_ == None && currentPhase_ != HIDEventPhase::MayBegin) {
        currentGesture_ = Scroll;
        M.setMotionDelta(0, 0, 0, 0);
    }
    if (touching < 2) {
        if (touching == 0 || touching < S.lastNumFingersTouching()) {
            currentGesture_ = None;
            currentPhase_ = 0;
            S.setEngagedinGesture(false);
            if (touching == 0) S.setTwoFingersClose(false);
        }
        if (tapHasValidTimingAndStrength(S, M, false)) {
            const std::uint64_t t = ms(S.timeBetweenMostRecentTouches());
            if (t < 60) {
                const bool refused = prevGesture_ > Pointer || ms(S.timeSinceTwoFingerTap()) < 101 ||
                                     ms(S.timeSinceScaleEnd()) < 251 || ms(S.timeSinceScrollEnd()) < 251 ||
                                     ms(S.timeSinceRotateEnd()) < 251;
                if (!refused) {
                    S.setTimeofTwoFingerTap(now);
                    currentGesture_ = TwoFingerTap;
                }
            } else if (!(prevGesture_ > Pointer || ms(S.timeSinceSingleFingerTap()) < 101)) {
                S.setTimeofSingleFingerTap(now);
                currentGesture_ = OneFingerTap;
            }
        }
    }
    if (touching > 2 && currentGesture_ != None) currentGesture_ = None;
    if (touching == 0) currentPhase_ = 0;
}

bool HIDGestureParser::appendButtonChange(HIDHandStatistics& S, HIDEvent& P, std::uint64_t ts, bool secondary,
                                          const char* method) {
    if (S.currentButtonState() == S.lastButtonState()) return false;
    std::uint32_t mask = static_cast<std::uint32_t>(S.currentButtonState());
    if (S.twoFingersClose() && secondary && mask == 1) mask = 2;
    if (mask == 0 && !buttonPressed_) return false;  // a release without an outstanding press
    P.appendEvent(HIDScaleEvent::statefulButtonEvent(ts, mask, 0));
    // Any non-zero mask is a press that will need its release, whichever button it names.
    buttonPressed_ = mask != 0;
    if (buttonPressed_) LoggingServiceFilter().notice("%{public}s GESTURE BUTTON PRESSED", method);
    else LoggingServiceFilter().notice("%{public}s GESTURE BUTTON RELEASED", method);
    return true;
}

std::shared_ptr<HIDEvent> HIDGestureParser::parseHandGesturesCreateHIDEvents(
    HIDHandStatistics& S, HIDHandMotion& M, const std::shared_ptr<HIDEvent>& H, const HIDEvent& frame,
    const Dispatcher& dispatcher, bool tapToClick, bool secondary) {
    auto P = HIDEvent::pointerEvent(frame.timestamp(), 0, 0, 0, 0, 0);
    P->setSenderID(frame.senderID());
    P->setIntegerValue(S.currentButtonState(), HIDField::PointerButtonMask);
    if (H) {
        parseGesture(S, M);
        return createGestureEvents(S, M, H, P, dispatcher, tapToClick, secondary);
    }
    // A dropped frame still hands on a button change, so no press loses its release.
    if (appendButtonChange(S, *P, frame.timestamp(), secondary, kParseMethod)) return P;
    return S.palmsRemoved() && !S.werePalmsRemoved() ? P : nullptr;
}

void HIDGestureParser::cancelScrollMayBegin(HIDHandStatistics& S, HIDEvent& P) {
    if (!scrollMayBeginSent_) return;
    auto C = HIDEvent::scrollEvent(P.timestamp(), 0, 0, 0, 0);
    C->setPhase(HIDEventPhase::Cancelled);
    P.appendEvent(std::move(C));
    S.setTimeofScrollEnd(S.currentTimestamp());
    LoggingServiceFilter().notice("%{public}s GESTURE SCROLL CANCELLED", kCancelMethod);
    scrollMayBeginSent_ = false;
}

std::shared_ptr<HIDEvent> HIDGestureParser::createGestureEvents(HIDHandStatistics& S, HIDHandMotion& M,
                                                                const std::shared_ptr<HIDEvent>& H,
                                                                const std::shared_ptr<HIDEvent>& P,
                                                                const Dispatcher& dispatcher, bool tapToClick,
                                                                bool secondary) {
    const auto& log = LoggingServiceFilter();
    const std::uint64_t ts = H->timestamp();
    const double now = S.currentTimestamp();
    const HIDMotionVector md = M.motionDeltas();
    const std::int32_t p = prevGesture_;
    appendButtonChange(S, *P, ts, secondary, kCreateMethod);

    auto finish = [&]() -> std::shared_ptr<HIDEvent> { return P->children().empty() ? nullptr : P; };
    auto tapStep = [&]() -> std::shared_ptr<HIDEvent> {
        const bool oneFinger = currentGesture_ == OneFingerTap && tapToClick;
        const bool twoFinger = currentGesture_ == TwoFingerTap && tapToClick && secondary;
        if (oneFinger || twoFinger) {
            auto T = HIDScaleEvent::statefulButtonEvent(ts, oneFinger ? 1 : 2, 0);
            P->appendEvent(H);
            P->appendEvent(T);
            // The press goes out as a complete event of its own; the returned
            // event then carries the release.
            if (dispatcher) dispatcher(P->copy());
            HIDScaleEvent::setStatefulButtonMask(*T, 0);
            log.notice(oneFinger ? "%{public}s GESTURE 1F TAP" : "%{public}s GESTURE 2F TAP", kCreateMethod);
            currentGesture_ = None;
            currentPhase_ = 0;
        } else {
            if (currentPhase_ == 0 && prevPhase_ == HIDEventPhase::MayBegin) {
                cancelScrollMayBegin(S, *P);
                currentPhase_ = HIDEventPhase::Cancelled;
            }
            P->appendEvent(H);
        }
        return finish();
    };

    switch (currentGesture_) {
    case None: {
        if (p == Pointer) {
            log.notice("%{public}s GESTURE POINTER ENDED", kCreateMethod);
            S.setTimeofSwipeEnd(now);
        }
        std::shared_ptr<HIDEvent> E1, E2;
        auto end = [&](std::shared_ptr<HIDEvent> e, bool& inProgress, const char* line) {
            currentPhase_ = HIDEventPhase::Ended;
            e->setPhase(HIDEventPhase::Ended);
            inProgress = false;
            log.notice(line, kCreateMethod);
            return e;
        };
        auto endScale = [&] {
            S.setTimeofScaleEnd(now);
            E1 = end(HIDScaleEvent::scaleEvent(ts, 0, 0, 0, 0), scaleInProgress_, "%{public}s GESTURE END SCALE");
        };
        if (p == Scale) {
            endScale();
        } else if (p == Scroll && currentPhase_ != HIDEventPhase::MayBegin) {
            currentPhase_ = HIDEventPhase::Ended;
            auto C = HIDEvent::scrollEvent(ts, 0, 0, 0, 0);
            C->setPhase(HIDEventPhase::Ended);
            P->appendEvent(H);
            P->appendEvent(C);
            S.setTimeofScrollEnd(now);
            log.notice("%{public}s GESTURE END SCROLL", kCreateMethod);
            return P;
        } else if (scaleInProgress_) {
            endScale();
        }
        if (p == Rotate || rotationInProgress_) {
            S.setTimeofRotateEnd(now);
            E2 = end(HIDScaleEvent::rotationEvent(ts, 0, 0, 0, 0), rotationInProgress_,
                     "%{public}s GESTURE END ROTATION");
        }
        if (E1 || E2) {
            P->appendEvent(H);
            if (E1) P->appendEvent(E1);
            if (E2) P->appendEvent(E2);
            return P;
        }
        return tapStep();
    }
    case Pointer:
        P->setDoubleValue(md.x, HIDField::PointerX);
        P->setDoubleValue(md.y, HIDField::PointerY);
        P->appendEvent(H);
        if (p != Pointer) {
            cancelScrollMayBegin(S, *P);
            log.notice("%{public}s GESTURE POINTER BEGAN", kCreateMethod);
        }
        return P;
    case Scroll: {
        auto C = HIDEvent::scrollEvent(ts, md.x, md.y, 0, 0);
        P->appendEvent(H);
        if (p == None || p == Pointer) {
            if (md.x == 0 && md.y == 0 && currentPhase_ != HIDEventPhase::MayBegin) {
                cancelScrollMayBegin(S, *P);
                currentPhase_ = HIDEventPhase::MayBegin;
                currentGesture_ = None;
                log.notice("%{public}s GESTURE SCROLL MAY BEGIN", kCreateMethod);
                scrollMayBeginSent_ = true;
            } else {
                currentPhase_ = HIDEventPhase::Began;
                log.notice("%{public}s GESTURE SCROLL BEGAN", kCreateMethod);
                scrollMayBeginSent_ = false;
            }
            C->setPhase(currentPhase_);
            P->appendEvent(C);
            return P;
        }
        if (md.x == 0 && md.y == 0) return P;
        currentPhase_ = HIDEventPhase::Changed;
        C->setPhase(HIDEventPhase::Changed);
        P->appendEvent(C);
        return P;
    }
    case Rotate:
    case Scale: {
        const bool rotate = currentGesture_ == Rotate;
        const float amount = rotate ? md.rotate : md.scale;
        if (amount == 0) return tapStep();
        auto R = rotate ? HIDScaleEvent::rotationEvent(ts, 0, 0, amount, 0) : HIDScaleEvent::scaleEvent(ts, 0, 0, amount, 0);
        bool& inProgress = rotate ? rotationInProgress_ : scaleInProgress_;
        if (p == currentGesture_ || inProgress) {
            currentPhase_ = HIDEventPhase::Changed;
        } else {
            cancelScrollMayBegin(S, *P);
            currentPhase_ = HIDEventPhase::Began;
            log.notice(rotate ? "%{public}s GESTURE ROTATE BEGAN" : "%{public}s GESTURE SCALE BEGAN", kCreateMethod);
        }
        inProgress = true;
        R->setPhase(currentPhase_);
        P->appendEvent(H);
        P->appendEvent(R);
        return finish();
    }
    default:
        return tapStep();
    }
}

}  // namespace fendlet
