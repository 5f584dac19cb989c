#include "HID/HIDEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorn;

TEST(HIDEvent, FieldsOfTheEventTypeReadBackAndOthersReadZero) {
    auto e = HIDEvent::digitizerEvent(42, HIDTransducerType::Finger);
    e->setIntegerValue(7, HIDField::DigitizerIndex);
    e->setDoubleValue(0.25, HIDField::DigitizerX);
    e->setIntegerValue(5, HIDField::PointerX);  // another type's field: not stored

    EXPECT_EQ(e->integerValueForField(HIDField::DigitizerIndex), 7);
    EXPECT_DOUBLE_EQ(e->doubleValueForField(HIDField::DigitizerIndex), 7.0);
    EXPECT_DOUBLE_EQ(e->doubleValueForField(HIDField::DigitizerX), 0.25);
    EXPECT_EQ(e->integerValueForField(HIDField::DigitizerType), 2);
    EXPECT_FALSE(e->hasField(HIDField::PointerX));
    EXPECT_EQ(e->integerValueForField(HIDField::PointerX), 0);
    EXPECT_EQ(e->integerValueForField(HIDField::DigitizerTouch), 0);  // never set
    EXPECT_EQ(e->integerValueForField(0xB0000 + 0x7FFF), 0);          // beyond the field table
}

TEST(HIDEvent, RealFieldsReadAsIntegersTruncateSaturateAndReadNaNAsZero) {
    struct Case {
        double value;
        std::int64_t expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::nan(""), 0},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {-1e300, std::numeric_limits<std::int64_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
    };
    auto e = HIDEvent::pointerEvent(1, 0, 0, 0, 0, 0);
    for (const Case& c : cases) {
        e->setDoubleValue(c.value, HIDField::PointerX);
        EXPECT_EQ(e->integerValueForField(HIDField::PointerX), c.expected) << c.value;
    }
}

TEST(HIDEvent, CreationFunctionsFillTheirFields) {
    auto pointer = HIDEvent::pointerEvent(10, 1.5, -2.5, 0, 1, 0);
    EXPECT_EQ(pointer->type(), HIDEventType::Pointer);
    EXPECT_EQ(pointer->timestamp(), 10u);
    EXPECT_DOUBLE_EQ(pointer->doubleValueForField(HIDField::PointerX), 1.5);
    EXPECT_DOUBLE_EQ(pointer->doubleValueForField(HIDField::PointerY), -2.5);
    EXPECT_EQ(pointer->integerValueForField(HIDField::PointerButtonMask), 1);

    auto scroll = HIDEvent::scrollEvent(11, 3, 4, 0, 0);
    EXPECT_DOUBLE_EQ(scroll->doubleValueForField(HIDField::ScrollY), 4);
    auto scale = HIDEvent::scaleEvent(12, 0, 0, 0.5, 0);
    EXPECT_DOUBLE_EQ(scale->doubleValueForField(HIDField::ScaleZ), 0.5);
    auto rotation = HIDEvent::rotationEvent(13, 0, 0, -0.25, 0);
    EXPECT_DOUBLE_EQ(rotation->doubleValueForField(HIDField::RotationZ), -0.25);
    auto button = HIDEvent::buttonEvent(14, 2, 0);
    EXPECT_EQ(button->integerValueForField(HIDField::ButtonMask), 2);
}

TEST(HIDEvent, ChildrenKeepOrderAndCopiesAreIndependent) {
    auto frame = HIDEvent::digitizerEvent(1, HIDTransducerType::Hand);
    auto a = HIDEvent::digitizerEvent(1, HIDTransducerType::Finger);
    auto b = HIDEvent::digitizerEvent(1, HIDTransducerType::Finger);
    a->setIntegerValue(0, HIDField::DigitizerIndex);
    b->setIntegerValue(1, HIDField::DigitizerIndex);
    frame->appendEvent(a);
    frame->appendEvent(b);
    frame->appendEvent(frame);  // never its own child
    ASSERT_EQ(frame->children().size(), 2u);
    EXPECT_EQ(frame->children()[1], b);

    auto copy = frame->copy();
    b->setIntegerValue(9, HIDField::DigitizerIndex);
    EXPECT_EQ(copy->children()[1]->integerValueForField(HIDField::DigitizerIndex), 1);

    auto pointer = HIDEvent::pointerEvent(1, 0, 0, 0, 0, 0);
    pointer->appendEvent(frame);
    EXPECT_TRUE(pointer->conformsToEventType(HIDEventType::Digitizer));
    EXPECT_FALSE(pointer->conformsToEventType(HIDEventType::Scroll));

    EXPECT_TRUE(frame->removeEvent(a.get()));
    EXPECT_FALSE(frame->removeEvent(a.get()));
    ASSERT_EQ(frame->children().size(), 1u);
    EXPECT_EQ(frame->children()[0], b);
}

TEST(HIDEvent, DescriptionNamesTypePhaseFieldsAndChildren) {
    auto scroll = HIDEvent::scrollEvent(5, 1, 2, 0, 0);
    scroll->setPhase(HIDEventPhase::MayBegin);
    scroll->setSenderID(0x1F);
    auto pointer = HIDEvent::pointerEvent(5, 0.5, 0, 0, 0, 0);
    pointer->appendEvent(scroll);
    EXPECT_EQ(pointer->description(),
              "Pointer(t=5 sender=0x0 dx=0.5 dy=0 dz=0 buttons=0) "
              "[Scroll(t=5 sender=0x1F phase=MayBegin x=1 y=2 z=0)]");
}
