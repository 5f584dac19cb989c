// The PIN control on the manual clock: typed digits, the events it sends, the
// PIN-entered event 1.0 s after the fourth digit, what it ignores, the strict
// setter, its traits, and the row that passes the focus on.
#include "Foundation/TestRunLoop.h"
#include "PUPPinEntryCell.h"
#include "PUPPinEntryView.h"
#include "UI/Application.h"
#include "UI/Control.h"
#include "UI/Keyboard.h"
#include "UI/ViewController.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

class PinEntryTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    std::shared_ptr<PUPPinEntryView> pin = std::make_shared<PUPPinEntryView>();
    std::vector<std::pair<double, std::uint32_t>> events;  // (clock time, event bit)

    void SetUp() override {
        for (std::uint32_t bit : {ControlEvent::EditingDidBegin, ControlEvent::EditingChanged, ControlEvent::EditingDidEnd,
                                  ControlEvent::EditingDidEndOnExit})
            pin->addAction([this, bit](Control&) { events.emplace_back(loop.manualClock().now(), bit); }, bit);
    }
    int count(std::uint32_t bit) const {
        int n = 0;
        for (const auto& e : events) n += e.second == bit;
        return n;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& label : pin->digitLabels()) out.push_back(label->text());
        return out;
    }
};

TEST_F(PinEntryTest, FourDigits_FourChangesThenPinEnteredAtExactlyOneSecond) {
    double start = loop.manualClock().now();
    for (const char* d : {"1", "2", "3", "4"}) pin->insertText(d);
    EXPECT_EQ(pin->stringValue(), "1234");
    EXPECT_EQ(labels(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(count(ControlEvent::EditingChanged), 4);
    ui.advanceBy(0.999);
    EXPECT_EQ(count(ControlEvent::EditingDidEndOnExit), 0);
    ui.advanceBy(0.001);
    ASSERT_EQ(count(ControlEvent::EditingDidEndOnExit), 1);
    EXPECT_DOUBLE_EQ(events.back().first - start, 1.0);
    ui.advanceBy(5);
    EXPECT_EQ(count(ControlEvent::EditingDidEndOnExit), 1);
}

TEST_F(PinEntryTest, DeletionCancelsPinEnteredAndRetypingSchedulesAFreshOne) {
    for (const char* d : {"1", "2", "3", "4"}) pin->insertText(d);
    ui.advanceBy(0.5);
    pin->deleteBackward();
    EXPECT_EQ(pin->stringValue(), "123");
    ui.advanceBy(2);
    EXPECT_EQ(count(ControlEvent::EditingDidEndOnExit), 0);
    double retyped = loop.manualClock().now();
    pin->insertText("4");
    ui.advanceBy(1.0);
    ASSERT_EQ(count(ControlEvent::EditingDidEndOnExit), 1);
    EXPECT_DOUBLE_EQ(events.back().first - retyped, 1.0);
}

TEST_F(PinEntryTest, InputThatIsNotOneDigitChangesNothing) {
    for (const char* bad : {"a", "-1", "12", "\n", "1.5", " ", "", "٣"}) pin->insertText(bad);
    EXPECT_EQ(pin->stringValue(), "");
    EXPECT_TRUE(events.empty());
    for (const char* d : {"0", "0", "7", "1"}) pin->insertText(d);
    pin->insertText("9");  // a fifth digit
    EXPECT_EQ(pin->stringValue(), "0071");
    EXPECT_EQ(count(ControlEvent::EditingChanged), 4);
}

TEST_F(PinEntryTest, EmptyView_DashesNoTextAndDeletingSendsNothing) {
    EXPECT_EQ(labels(), (std::vector<std::string>(4, "\u2013")));
    EXPECT_FALSE(pin->hasText());
    pin->deleteBackward();
    EXPECT_TRUE(events.empty());
    pin->insertText("5");
    EXPECT_TRUE(pin->hasText());
    EXPECT_EQ(labels(), (std::vector<std::string>{"5", "\u2013", "\u2013", "\u2013"}));
}

TEST_F(PinEntryTest, SetStringValue_ReplacesDigitsWithoutChangeEventAndSchedulesAtFour) {
    pin->setStringValue("42");
    EXPECT_EQ(pin->stringValue(), "42");
    EXPECT_TRUE(events.empty());
    pin->setStringValue("9876");
    ui.advanceBy(1.0);
    EXPECT_EQ(count(ControlEvent::EditingChanged), 0);
    EXPECT_EQ(count(ControlEvent::EditingDidEndOnExit), 1);
}

TEST(PinEntryDeathTest, SetStringValue_AssertsLengthAndDigitsWithoutShowingThePin) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            vorn::TestRunLoop loop;
            UITestEnvironment ui{loop};
            PUPPinEntryView().setStringValue("12345");
        },
        "Illegal length for stringValue");
    EXPECT_DEATH(
        {
            vorn::TestRunLoop loop;
            UITestEnvironment ui{loop};
            PUPPinEntryView().setStringValue("1a3");
        },
        "Illegal char “<private>” in stringValue “<private>”");
}

TEST_F(PinEntryTest, Focus_NumberPadWithoutReturnKeyAndEditingEvents) {
    auto controller = std::make_shared<ViewController>();
    auto cell = std::make_shared<PUPPinEntryCell>(TableViewCellStyle::Default, "PinEntryCell");
    cell->setFrame(Rect(0, 0, 500, 88));
    controller->view()->addSubview(cell);
    ui.show(controller);
    auto& entry = *cell->pinEntryView();
    std::vector<std::uint32_t> seen;
    entry.addAction([&](Control&) { seen.push_back(ControlEvent::EditingDidBegin); }, ControlEvent::EditingDidBegin);
    entry.addAction([&](Control&) { seen.push_back(ControlEvent::EditingDidEnd); }, ControlEvent::EditingDidEnd);
    EXPECT_TRUE(cell->becomeFirstResponderOfEntry());
    EXPECT_TRUE(entry.isFirstResponder());
    EXPECT_FALSE(cell->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(Keyboard::shared().traits().keyboardType, KeyboardType::NumberPad);
    EXPECT_EQ(Keyboard::shared().traits().keyboardAppearance, KeyboardAppearance::Dark);
    EXPECT_TRUE(Keyboard::shared().traits().secureTextEntry);
    EXPECT_FALSE(Keyboard::shared().isReturnKeyEnabled());
    ui.type("2468");
    EXPECT_EQ(entry.stringValue(), "2468");
    EXPECT_EQ(cell->promptLabel()->text(), "Enter the code provided by the teacher to add this class:");
    EXPECT_TRUE(cell->resignFirstResponderOfEntry());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{ControlEvent::EditingDidBegin, ControlEvent::EditingDidEnd}));
}

TEST_F(PinEntryTest, TextSizeChange_RemakesTheFontAtThirtyTwoPoints) {
    Application::shared().setContentSizeScale(1.5);
    EXPECT_EQ(pin->digitFont().pointSize(), 32);
    EXPECT_EQ(pin->digitLabels()[2]->font().pointSize(), 32);
    Application::shared().setContentSizeScale(1.0);
}

TEST_F(PinEntryTest, Layout_FourLabelsNinePointsApart) {
    pin->setFrame(Rect(0, 0, pin->sizeThatFits({}).width, 40));
    pin->layoutIfNeeded();
    const auto& l = pin->digitLabels();
    for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(l[i]->frame().x(), l[i - 1]->frame().maxX() + 9);
    EXPECT_DOUBLE_EQ(l[3]->frame().maxX(), pin->bounds().width());
    EXPECT_GE(l[0]->frame().width(), 24);
}

}  // namespace
