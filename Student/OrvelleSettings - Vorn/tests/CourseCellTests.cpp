// The course cell's status presentation and frames (left to right and right
// to left), the observing announcement, and the invitation header's blink.
#include "Foundation/TestRunLoop.h"
#include "PUPActivityIndicatorHeaderView.h"
#include "PUPCourseCell.h"
#include "PUPLabelTableViewCell.h"
#include "Settings/SHSpecifier.h"
#include "UI/Application.h"
#include "UI/DelayedPerform.h"
#include "UI/Label.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

class CourseCellTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};

    std::shared_ptr<PUPCourseCell> cell(const std::string& title) {
        auto row = SHSpecifier::preferenceSpecifierNamed(title, {}, nullptr, nullptr, "", SHLinkCell, nullptr);
        auto c = std::make_shared<PUPCourseCell>(TableViewCellStyle::Default, "course", row);
        c->textLabel()->setText(title);
        c->setFrame(Rect(0, 0, 600, 44));
        return c;
    }
    void TearDown() override { Application::shared().setLayoutDirection(LayoutDirection::LeftToRight); }
};

TEST_F(CourseCellTest, Status_ValueTextSpinnerAndInformationButton) {
    auto c = cell("Biology");
    c->setIsObserving(false);
    c->setCourseStatus(PUPCourseCell::InvitationAccepted);
    EXPECT_EQ(c->detailTextLabel()->text(), "Waiting For Teacher…");
    EXPECT_TRUE(c->spinner()->isAnimating());
    EXPECT_FALSE(c->accessoryView());
    c->setCourseStatus(PUPCourseCell::Enrolled);
    EXPECT_EQ(c->detailTextLabel()->text(), "");
    EXPECT_FALSE(c->spinner()->isAnimating());
    ASSERT_TRUE(c->accessoryView());
    EXPECT_FALSE(c->accessoryView()->isUserInteractionEnabled());
    c->setCourseStatus(PUPCourseCell::Invitation);
    EXPECT_FALSE(c->accessoryView());
    c->setCourseStatus(7);
    EXPECT_FALSE(c->accessoryView());
    EXPECT_FALSE(c->spinner()->isAnimating());
}

TEST_F(CourseCellTest, Observing_AnnouncesTheTeacherAndShowsTheIndicator) {
    auto c = cell("Biology");
    c->setIsObserving(true);
    c->setCourseStatus(PUPCourseCell::Enrolled);
    EXPECT_EQ(c->accessibilityLabel(), "Biology, a teacher is viewing your screen");
    ASSERT_TRUE(c->screenObservationIndicator());
    EXPECT_FALSE(c->screenObservationIndicator()->isHidden());
    c->setIsObserving(false);
    EXPECT_TRUE(c->screenObservationIndicator()->isHidden());
    EXPECT_EQ(c->accessibilityLabel(), "Biology");
}

// Frames of an accepted invitation with a teacher observing: spinner, value
// text and indicator from the trailing edge, the title filling the rest.
TEST_F(CourseCellTest, Layout_LeftToRightAndRightToLeft) {
    for (auto direction : {LayoutDirection::LeftToRight, LayoutDirection::RightToLeft}) {
        SCOPED_TRACE(direction == LayoutDirection::RightToLeft ? "rtl" : "ltr");
        Application::shared().setLayoutDirection(direction);
        auto c = cell("Biology");
        c->setIsObserving(true);
        c->setCourseStatus(PUPCourseCell::InvitationAccepted);
        c->layoutIfNeeded();
        const double W = c->contentView()->bounds().width(), H = c->contentView()->bounds().height();
        const bool rtl = direction == LayoutDirection::RightToLeft;
        const Rect spinner = c->spinner()->frame();
        const Rect value = c->detailTextLabel()->frame();
        const Rect indicator = c->screenObservationIndicator()->frame();
        const Rect title = c->textLabel()->frame();
        auto trailing = [&](const Rect& r) { return rtl ? r.origin.x : W - r.origin.x - r.size.width; };
        EXPECT_EQ(trailing(spinner), 16.0);
        EXPECT_EQ(spinner.size.width, 20.0);
        EXPECT_EQ(trailing(value), 16.0 + 29.0);
        const double u = 16.0 + 29.0 + value.size.width + 9.0;
        EXPECT_EQ(trailing(indicator), u);
        EXPECT_EQ(indicator.size.width, 30.0);
        EXPECT_EQ(indicator.origin.y, (H - 30.0) / 2);
        const double width = W - 16.0 - (u + 30.0) - 12.0 + 9.0;
        EXPECT_EQ(title.size.width, width);
        EXPECT_EQ(title.origin.x, rtl ? W - width - 16.0 : 16.0);
    }
}

TEST_F(CourseCellTest, LabelCell_MultiLineFootnoteMovedUp) {
    auto c = std::make_shared<PUPLabelTableViewCell>(TableViewCellStyle::Default, "label");
    c->setFrame(Rect(0, 0, 400, 80));
    c->setLabelText("All teacher authorization certificates have expired.");
    c->layoutIfNeeded();
    EXPECT_EQ(c->labelText(), "All teacher authorization certificates have expired.");
    EXPECT_EQ(c->textLabel()->numberOfLines(), 0);
    EXPECT_EQ(c->selectionStyle(), TableViewCellSelectionStyle::None);
}

TEST_F(CourseCellTest, Header_BlinksFiveSecondsOnFiveOffUntilReleased) {
    auto group = SHSpecifier::groupSpecifierWithName("NEW CLASS INVITATION");
    auto header = PUPActivityIndicatorHeaderView::make(group);
    EXPECT_EQ(header->name(), "NEW CLASS INVITATION");
    EXPECT_TRUE(header->spinner()->isAnimating());
    ui.advanceBy(4.9);
    EXPECT_TRUE(header->spinner()->isAnimating());
    ui.advanceBy(0.2);
    EXPECT_FALSE(header->spinner()->isAnimating());
    EXPECT_TRUE(header->spinner()->isHidden());
    ui.advanceBy(5.0);
    EXPECT_TRUE(header->spinner()->isAnimating());
    EXPECT_EQ(header->preferredHeightForWidth(100), header->spinner()->intrinsicContentSize().height + 24.0);
    header.reset();
    EXPECT_EQ(DelayedPerform::pendingCount(), 0u);
}

}  // namespace
