// The path slots of one service and the per-frame counts derived from them:
// takes in each digitizer frame (empties slots whose contact lifted, feeds
// every contact to its slot) and counts touches, edge and palm contacts, new
// contacts, the fastest finger and the fingers on the diving button (the half
// of the surface with y > 0.5 × height).
//
// A contact's path id is its contact index + 1 and names its slot: indices 0
// to 13 fill slots 1 to 14; slot 0 is never filled. refuseBadContacts makes a
// frame one that can be taken in, contact by contact; unpackContactFrame
// relies on it.
#pragma once

#include "HIDParserPath.h"
#include "HIDTimeState.h"

#include "HID/HIDEvent.h"

#include <array>
#include <cstdint>
#include <string>

namespace fendlet {

class HIDPathStateBasic : public HIDTimeState {
public:
    static constexpr int kNumSlots = 15;
    static constexpr int kMaxPathID = 14;
    static constexpr float kDivingPairMaxDX = 30;
    static constexpr float kDivingPairMaxDY = 19;

    HIDPathStateBasic(float height, float width);

    // A contact that could not be taken in as it came, and why.
    struct RefusedContact {
        const char* why = nullptr;
        std::int64_t value = 0;  // the offending contact index, or the child's event type
    };

    // Makes the frame one that can be taken in, child by child, before
    // unpackContactFrame: removes a child that is not a digitizer contact, one
    // whose index has no slot (outside 0 to 13), one that repeats an index
    // already taken (the first stays), and one without a position (X or Y not a
    // number) landing in an empty slot. A contact without a position whose slot
    // holds a touching contact is kept where it was, so its touch and its lift
    // still count. The rest of the frame goes on. Answers how many children were
    // removed or kept in place, the first of them in `first`; never allocates
    // for a good frame.
    std::size_t refuseBadContacts(vorn::HIDEvent& event, RefusedContact* first) const;
    // Whether some slot holds a touching contact (a touch sequence is under way).
    bool anyTouching() const;

    bool unpackContactFrame(vorn::HIDEvent* event, double time);
    void clearExistingPathLiftoffsAndMasks(vorn::HIDEvent* event);
    void expandAndFilterPackedContacts(vorn::HIDEvent* event);
    void updateFastestFingerSpeed();
    std::int32_t countFingersOnDivingButton();
    static std::int32_t getNumberOfContacts(const vorn::HIDEvent* event);

    HIDParserPath* getParserPath(int slot);
    const HIDParserPath* getParserPath(int slot) const;
    HIDParserPath* getParserPathforPathID(std::int32_t pathID);
    const HIDParserPath* getParserPathforPathID(std::int32_t pathID) const;
    bool calculateCentroidOfPaths(HIDPoint* centroid) const;
    bool anyNewContact() const { return numNewContacts_ > 0; }

    std::int32_t numNewContacts() const { return numNewContacts_; }
    std::int32_t numNonEdgeTouches() const { return numNonEdgeTouches_; }
    std::int32_t numTouches() const { return numTouches_; }
    std::int32_t lastNumTouches() const { return lastNumTouches_; }
    std::int32_t numPalms() const { return numPalms_; }
    std::int32_t bottomDivingPathIndex() const { return bottomDivingPathIndex_; }
    std::int32_t numFingersOnDivingButton() const { return numFingersOnDivingButton_; }
    std::int32_t numEdgeTouchesOnDivingButton() const { return numEdgeTouchesOnDivingButton_; }
    float dampedSpeedOfFastestFinger() const { return dampedSpeedOfFastestFinger_; }
    float maxFingerSpeed() const { return maxFingerSpeed_; }
    std::uint32_t currentlyTouchedZones() const { return currentlyTouchedZones_; }
    HIDPoint dampedVelocityOfFastestFinger() const { return dampedVelocityOfFastestFinger_; }

protected:
    std::int32_t numNewContacts_ = 0;
    std::int32_t numNonEdgeTouches_ = 0;
    std::int32_t numTouches_ = 0;
    std::int32_t lastNumTouches_ = 0;
    std::int32_t numPalms_ = 0;
    std::int32_t bottomDivingPathIndex_ = 0;
    std::int32_t numFingersOnDivingButton_ = 0;
    std::int32_t numEdgeTouchesOnDivingButton_ = 0;
    float dampedSpeedOfFastestFinger_ = 0;
    float maxFingerSpeed_ = 0;
    std::uint32_t currentlyTouchedZones_ = 0;
    std::array<HIDParserPath, kNumSlots> paths_;
    HIDPoint dampedVelocityOfFastestFinger_;
};

}  // namespace fendlet
