#include "HIDPathStateBasic.h"

#include "FendletLogging.h"

#include <cmath>
#include <vector>

namespace fendlet {

using vorn::HIDEvent;
using vorn::HIDEventType;
namespace HIDField = vorn::HIDField;

HIDPathStateBasic::HIDPathStateBasic(float height, float width) {
    for (auto& path : paths_) path = HIDParserPath(height, width);
}

std::size_t HIDPathStateBasic::refuseBadContacts(HIDEvent& event, RefusedContact* first) const {
    std::size_t refused = 0;
    std::uint32_t taken = 0;  // one bit per contact index
    std::vector<const HIDEvent*> removed;  // only a bad frame allocates
    const auto refuse = [&](const HIDEvent* child, const char* why, std::int64_t value, bool remove) {
        if (refused++ == 0 && first) *first = {why, value};
        if (remove) removed.push_back(child);
    };
    for (const auto& child : event.children()) {
        if (!child || child->type() != HIDEventType::Digitizer) {
            refuse(child.get(), "a child that is not a digitizer contact", child ? static_cast<std::int64_t>(child->type()) : -1,
                   true);
            continue;
        }
        const std::int64_t index = child->integerValueForField(HIDField::DigitizerIndex);
        if (index < 0 || index >= kMaxPathID) {
            refuse(child.get(), "a contact index outside 0 to 13", index, true);
            continue;
        }
        if (taken & (1u << index)) {
            refuse(child.get(), "a second contact with one index", index, true);
            continue;
        }
        if (!std::isfinite(child->doubleValueForField(HIDField::DigitizerX)) ||
            !std::isfinite(child->doubleValueForField(HIDField::DigitizerY))) {
            const HIDParserPath& slot = paths_[static_cast<std::size_t>(index + 1)];
            const bool onSurface = slot.isTouching() && slot.currentContact().path_id == index + 1;
            refuse(child.get(), "a contact position that is not a number", index, !onSurface);
            if (!onSurface) continue;
            // It stays where it was: the position it last had, in the event's terms.
            const HIDPoint at = slot.currentContact().position, size = slot.surfaceDimensions();
            child->setDoubleValue(size.x > 0 ? at.x / size.x : 0.0, HIDField::DigitizerX);
            child->setDoubleValue(size.y > 0 ? 1.0 - at.y / size.y : 0.0, HIDField::DigitizerY);
        }
        taken |= 1u << index;
    }
    for (const HIDEvent* child : removed) event.removeEvent(child);
    return refused;
}

bool HIDPathStateBasic::anyTouching() const {
    for (int slot = 1; slot <= kMaxPathID; ++slot)
        if (paths_[static_cast<std::size_t>(slot)].isTouching()) return true;
    return false;
}

bool HIDPathStateBasic::unpackContactFrame(HIDEvent* event, double time) {
    updateFrameTimestamp(time);
    clearExistingPathLiftoffsAndMasks(event);
    if (event) expandAndFilterPackedContacts(event);
    updateFastestFingerSpeed();
    return true;
}

std::int32_t HIDPathStateBasic::getNumberOfContacts(const HIDEvent* event) {
    if (!event) return 0;
    std::int32_t n = 0;
    for (const auto& child : event->children())
        if (child && child->conformsToEventType(HIDEventType::Digitizer)) ++n;
    return n;
}

void HIDPathStateBasic::clearExistingPathLiftoffsAndMasks(HIDEvent* event) {
    if (!event) return;
    const bool noContacts = getNumberOfContacts(event) == 0;
    for (int slot = 1; slot <= kMaxPathID; ++slot)
        if (noContacts || !paths_[slot].isTouching()) paths_[slot].clear();
}

void HIDPathStateBasic::expandAndFilterPackedContacts(HIDEvent* event) {
    numNewContacts_ = 0;
    for (const auto& child : event->children()) {
        if (!child || !child->conformsToEventType(HIDEventType::Digitizer)) continue;
        const std::int64_t slot = child->integerValueForField(HIDField::DigitizerIndex) + 1;
        if (slot < 1 || slot > kMaxPathID) continue;  // no slot; refuseBadContacts removes such children
        HIDParserPath& path = paths_[static_cast<std::size_t>(slot)];
        path.updateCurPrevContactsWith(*child, currentTimestamp());
        if (path.isNewContact()) ++numNewContacts_;
        path.filterContactForScreenUI(numNewContacts_ > 0);
    }
    countFingersOnDivingButton();
}

HIDParserPath* HIDPathStateBasic::getParserPath(int slot) {
    return slot >= 0 && slot < kNumSlots ? &paths_[static_cast<std::size_t>(slot)] : nullptr;
}

const HIDParserPath* HIDPathStateBasic::getParserPath(int slot) const {
    return slot >= 0 && slot < kNumSlots ? &paths_[static_cast<std::size_t>(slot)] : nullptr;
}

// Only slot n can hold path id n, so the first slot with the id is slot n itself.
HIDParserPath* HIDPathStateBasic::getParserPathforPathID(std::int32_t pathID) {
    if (pathID < 1 || pathID > kMaxPathID) return nullptr;
    HIDParserPath& path = paths_[static_cast<std::size_t>(pathID)];
    return path.currentContact().path_id == pathID ? &path : nullptr;
}

const HIDParserPath* HIDPathStateBasic::getParserPathforPathID(std::int32_t pathID) const {
    return const_cast<HIDPathStateBasic*>(this)->getParserPathforPathID(pathID);
}

void HIDPathStateBasic::updateFastestFingerSpeed() {
    dampedSpeedOfFastestFinger_ = 0;
    dampedVelocityOfFastestFinger_ = {};
    maxFingerSpeed_ = 0;
    float sumS = 0, sumS2 = 0, sumVX = 0, sumVX2 = 0, sumVY = 0, sumVY2 = 0;
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        const HIDParserPath* path = getParserPathforPathID(id);
        if (!path || !path->isTouching()) continue;
        const float s = path->dampedSpeed();
        const HIDPoint v = path->dampedVelocity();
        sumS += s;
        sumS2 += s * s;
        sumVX += std::fabs(v.x);
        sumVX2 += v.x * v.x;
        sumVY += std::fabs(v.y);
        sumVY2 += v.y * v.y;
        const HIDPoint cv = path->currentContact().velocity;
        const double speed = std::sqrt(static_cast<double>(cv.x) * cv.x + static_cast<double>(cv.y) * cv.y);
        if (speed > maxFingerSpeed_) maxFingerSpeed_ = static_cast<float>(speed);
    }
    if (sumS > 0) dampedSpeedOfFastestFinger_ = sumS2 / sumS;
    if (sumVX > 0) dampedVelocityOfFastestFinger_.x = sumVX2 / sumVX;
    if (sumVY > 0) dampedVelocityOfFastestFinger_.y = sumVY2 / sumVY;
}

bool HIDPathStateBasic::calculateCentroidOfPaths(HIDPoint* centroid) const {
    HIDPoint sum{};
    int n = 0;
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        const HIDParserPath* path = getParserPathforPathID(id);
        if (!path || !path->isFingerOrRestingContact() || !path->isTouching()) continue;
        sum = sum + path->stablePositionForUI();
        ++n;
    }
    if (n == 0) return false;
    if (centroid) *centroid = {sum.x / n, sum.y / n};
    return true;
}

std::int32_t HIDPathStateBasic::countFingersOnDivingButton() {
    const bool verbose = isInternalBuild();
    numNonEdgeTouches_ = 0;
    lastNumTouches_ = numTouches_;
    numTouches_ = 0;
    numPalms_ = 0;
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        const HIDParserPath* path = getParserPathforPathID(id);
        if (!path) continue;
        const bool touching = path->isTouching(), finger = path->isFingerOrRestingContact();
        if (touching && finger && !path->isEdgeContact()) ++numNonEdgeTouches_;
        if (touching && finger) ++numTouches_;
        if (path->isPalmContact()) ++numPalms_;
        if (verbose)
            LoggingServiceFilterVerbose().debug(
                "%{public}s [parserPath isEdgeContact] %d _numNonEdgeTouches %d [parserPath isTouching] %d "
                "[parserPath isFingerOrRestingContact ] %d",
                "-[HIDPathStateBasic countFingersOnDivingButton]", path->isEdgeContact(), numNonEdgeTouches_, touching,
                finger);
    }

    std::int32_t best = 0, second = 0;
    float bestKey = -100000, secondKey = -100000;
    for (std::int32_t id = 1; id <= kMaxPathID; ++id) {
        const HIDParserPath* path = getParserPathforPathID(id);
        if (!path || !path->isTouching()) continue;
        if (!(path->isFingerOrRestingContact() || (path->isEdgeContact() && numNonEdgeTouches_ <= 1))) continue;
        const float y = path->currentContact().position.y;
        const float key = y - path->peakDisplacement();
        if (verbose)
            LoggingServiceFilterVerbose().debug(
                "%{public}s in here bottom_most_pidx %d peakdisplacement %f ypos_plus %f bottom_most_y_mm%f",
                "-[HIDPathStateBasic countFingersOnDivingButton]", id, path->peakDisplacement(), key, y);
        if (key > bestKey) {
            second = best;
            secondKey = bestKey;
            best = id;
            bestKey = key;
        } else if (key > secondKey) {
            second = id;
            secondKey = key;
        }
    }

    bottomDivingPathIndex_ = best;
    numFingersOnDivingButton_ = 0;
    numEdgeTouchesOnDivingButton_ = 0;
    if (const HIDParserPath* b = best ? getParserPathforPathID(best) : nullptr) {
        if (b->isContactOnDivingButton()) {
            numFingersOnDivingButton_ = 1;
            if (b->isEdgeContact()) numEdgeTouchesOnDivingButton_ = 1;
        }
        const HIDParserPath* s = second ? getParserPathforPathID(second) : nullptr;
        if (s && numFingersOnDivingButton_ >= 1) {
            const HIDPoint pb = b->currentContact().position, ps = s->currentContact().position;
            if (std::fabs(pb.x - ps.x) < kDivingPairMaxDX && std::fabs(pb.y - ps.y) < kDivingPairMaxDY) {
                ++numFingersOnDivingButton_;
                if (s->isEdgeContact()) ++numEdgeTouchesOnDivingButton_;
            }
        }
    }
    if (verbose)
        LoggingServiceFilterVerbose().debug("%{public}s _numFingersOnDivingButton %d _numEdgeTouchesOnDivingButton %d",
                                            "-[HIDPathStateBasic countFingersOnDivingButton]",
                                            numFingersOnDivingButton_, numEdgeTouchesOnDivingButton_);
    return numFingersOnDivingButton_;
}

}  // namespace fendlet
