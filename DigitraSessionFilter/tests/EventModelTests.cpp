// The event vocabulary, the contact paths and the event tracker with its
// path notifications.
#include "DigitraTestSupport.h"

#include "DGEventPredicates.h"
#include "DGHIDEventLumbrelPath.h"
#include "DGHIDEventTracker.h"

using namespace digitra;
using namespace digitra::testing;
using vorn::HIDTransducerType;
namespace F = vorn::HIDField;

namespace {

struct Recorder : DGHIDEventPathDelegate {
    std::vector<std::string> calls;
    void note(const char* what, const DGPathSet& paths) {
        std::string s = what;
        for (const auto& p : paths) s += " " + std::to_string(p->index());
        calls.push_back(s);
    }
    void pathBegan(const DGPathSet& p) override { note("began", p); }
    void pathMoved(const DGPathSet& p) override { note("moved", p); }
    void pathEnded(const DGPathSet& p) override { note("ended", p); }
    void pathCancelled(const DGPathSet& p) override { note("cancelled", p); }
    void pathUpdated(const DGPathSet& p) override { note("updated", p); }
};

using EventModelTest = DigitraFixture;

TEST_F(EventModelTest, Predicates_FindTheStylusAnywhereInTheCollection) {
    auto pen = contact(1, HIDTransducerType::Stylus, 1, 1);
    pen->setIntegerValue(0x400, F::DigitizerWillUpdateMask);
    auto h = hand(1, 1, {contact(1, HIDTransducerType::Finger, 2, 1), pen});
    EXPECT_TRUE(pressureWillUpdate(h.get()));
    EXPECT_FALSE(pressureDidUpdate(h.get()));
    auto fingersOnly = hand(1, 1, {contact(1, HIDTransducerType::Finger, 2, 1)});
    EXPECT_FALSE(pressureWillUpdate(fingersOnly.get()));
    EXPECT_FALSE(isHand(nullptr));

    auto touching = contact(1, HIDTransducerType::Finger, 1, 2);
    EXPECT_TRUE(isTouching(touching.get()));
    EXPECT_FALSE(DGHIDEventTouch(touching.get()).touching());  // only exactly 1

    std::vector<std::uint8_t> force{0x86};
    EXPECT_TRUE(isForceEvent(DigitraFixture::vendor(1, 0xFF00, 0x11, force).get()));
    EXPECT_FALSE(isForceEvent(DigitraFixture::vendor(1, 0xFF00, 0x11, {}).get()));
    EXPECT_TRUE(isBTTimestampSyncEvent(DigitraFixture::vendor(1, 0xFF00, 0x11, {0x77}).get()));
    EXPECT_FALSE(isBTTimestampSyncEvent(DigitraFixture::vendor(1, 0xFF60, 0x11, {0x77}).get()));
}

TEST_F(EventModelTest, Paths_RefuseOtherKindsAndOtherIndices) {
    auto path = DGHIDEventPath::make(1);
    EXPECT_FALSE(path->move(contact(1, HIDTransducerType::Puck, 4, 1).get()));
    EXPECT_FALSE(path->move(contact(1, HIDTransducerType::Hand, 4, 1).get()));
    EXPECT_TRUE(path->move(contact(1, HIDTransducerType::Finger, 4, 1).get()));
    EXPECT_FALSE(path->move(contact(1, HIDTransducerType::Finger, 5, 1).get()));
    EXPECT_EQ(path->touchCount(), 1u);
    EXPECT_EQ(path->index(), 4);
}

TEST_F(EventModelTest, LumbrelPath_UpdateMatchesByGenerationCount) {
    auto path = DGHIDEventLumbrelPath::make(1);
    for (std::int64_t generation : {7, 8}) {
        auto c = contact(1, HIDTransducerType::Stylus, 1, 1);
        c->setIntegerValue(0x400, F::DigitizerWillUpdateMask);
        c->setIntegerValue(generation, F::DigitizerGenerationCount);
        ASSERT_TRUE(path->move(c.get()));
    }
    EXPECT_TRUE(std::isnan(path->latestTouch().updatedPressure()));
    auto fix = contact(1, HIDTransducerType::Stylus, 1, 1);
    fix->setIntegerValue(0x400, F::DigitizerDidUpdateMask);
    fix->setIntegerValue(8, F::DigitizerGenerationCount);
    fix->setDoubleValue(321, F::DigitizerPressure);
    EXPECT_TRUE(path->update(fix.get()));
    EXPECT_EQ(path->latestTouch().updatedPressure(), 321);
    EXPECT_EQ(path->touchAt(1).updatedPressure(), 321);
    EXPECT_TRUE(std::isnan(path->touchAt(0).updatedPressure()));
    EXPECT_TRUE(path->expectUpdates());
    EXPECT_EQ(path->willUpdateCount(), 1u);
}

TEST_F(EventModelTest, Tracker_ReportsMovedBeforeEndedAndCancelsOnTheCancelBit) {
    DGHIDEventTracker tracker;
    auto recorder = std::make_shared<Recorder>();
    tracker.addObserver(recorder);
    ServiceRef none;
    tracker.filter(none, hand(1, 9, {contact(1, HIDTransducerType::Finger, 1, 1), contact(1, HIDTransducerType::Finger, 2, 1)}));
    tracker.filter(none, hand(2, 9, {contact(2, HIDTransducerType::Finger, 2, 1)}));
    auto cancel = hand(3, 9, {});
    cancel->setIntegerValue(0x80, F::DigitizerEventMask);
    tracker.filter(none, cancel);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"began 1 2", "moved 2", "ended 1", "cancelled 2"}));
    EXPECT_EQ(tracker.pathCount(), 0u);
}

TEST_F(EventModelTest, Tracker_CorrectedCopyGivesOnlyAnUpdateAndEndedStylusPathsDoNotLinger) {
    DGHIDEventTracker tracker;
    auto recorder = std::make_shared<Recorder>();
    tracker.addObserver(recorder);
    ServiceRef none;
    auto pen = [](std::int64_t touch, std::int64_t will, std::int64_t did, std::int64_t gen) {
        auto c = contact(1, HIDTransducerType::Stylus, 1, static_cast<int>(touch));
        c->setIntegerValue(will, F::DigitizerWillUpdateMask);
        c->setIntegerValue(did, F::DigitizerDidUpdateMask);
        c->setIntegerValue(gen, F::DigitizerGenerationCount);
        return c;
    };
    tracker.filter(none, hand(1, 9, {pen(1, 0x400, 0, 1)}));
    EXPECT_EQ(tracker.stylusPathCount(), 1u);
    tracker.filter(none, hand(2, 9, {pen(0, 0, 0, 0)}));
    EXPECT_EQ(tracker.stylusPathCount(), 1u);  // still waits for its correction
    tracker.filter(none, hand(1, 9, {pen(1, 0, 0x400, 1)}));
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"began 1", "ended 1", "updated 1"}));
    EXPECT_EQ(tracker.stylusPathCount(), 0u);

    // A stroke that waits for nothing leaves the set when it ends.
    tracker.filter(none, hand(3, 9, {pen(1, 0, 0, 0)}));
    tracker.filter(none, hand(4, 9, {pen(0, 0, 0, 0)}));
    EXPECT_EQ(tracker.stylusPathCount(), 0u);
}

TEST_F(EventModelTest, Tracker_WithoutObservers_DoesNoPathWork) {
    DGHIDEventTracker tracker;
    tracker.filter(nullptr, hand(1, 9, {contact(1, HIDTransducerType::Finger, 1, 1)}));
    EXPECT_EQ(tracker.pathCount(), 0u);
}

TEST_F(EventModelTest, Event_ParentLinkAndCopiesKeepTheirOwnParents) {
    auto pen = contact(1, HIDTransducerType::Stylus, 1, 1);
    auto h = hand(1, 9, {pen});
    EXPECT_EQ(pen->parent(), h);
    auto copy = h->copy();
    EXPECT_EQ(copy->children()[0]->parent(), copy);
    auto pooled = vorn::HIDEvent::digitizerEvent(0, HIDTransducerType::Hand);
    pooled->assignFrom(*h);
    EXPECT_EQ(pooled->children()[0]->parent(), pooled);
    EXPECT_TRUE(h->removeEvent(pen.get()));
    EXPECT_EQ(pen->parent(), nullptr);
    std::uint8_t bytes[3] = {1, 2, 3};
    auto v = vorn::HIDEvent::vendorDefinedEvent(0, 0xFF00, 0x11, 0, bytes, 3);
    EXPECT_EQ(v->copy()->vendorDefinedDataLength(), 3);
    EXPECT_NE(v->description().find("data=01 02 03"), std::string::npos);
}

}  // namespace
