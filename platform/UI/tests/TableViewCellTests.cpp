// A table cell's layout in both reading directions: right to left, the
// accessory, the content view and the image and labels inside it are the
// left-to-right frames mirrored, and no label gets a negative width.
#include "UI/Application.h"
#include "UI/Snapshot.h"
#include "UI/TableViewCell.h"
#include "UI/ViewController.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

struct TableViewCellLayout : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    void TearDown() override { Application::shared().setLayoutDirection(LayoutDirection::LeftToRight); }
};

// The frames that matter, in the cell's coordinates.
struct Frames {
    Rect accessory, content, text, detail, image;
};

Frames framesOf(TableViewCell& cell) {
    const Rect content = cell.contentView()->frame();
    auto inCell = [&](const View& v) { return Rect(v.frame().x() + content.x(), v.frame().y(), v.frame().width(), v.frame().height()); };
    Rect accessory;
    if (cell.accessoryView()) accessory = cell.accessoryView()->frame();
    else
        for (const auto& sub : cell.subviews())
            if (sub != cell.contentView() && !sub->isHidden()) accessory = sub->frame();  // the toolkit's chevron
    return {accessory, content, inCell(*cell.textLabel()), inCell(*cell.detailTextLabel()), inCell(*cell.imageView())};
}

// Where a chevron in `frame` of the rendered row points: its ink's mean x in
// the middle rows (the tip) against the top rows (the arms' ends).
double tipOffset(const QImage& row, const Rect& frame) {
    const auto meanX = [&](int y0, int y1) {
        double sum = 0, weight = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = int(frame.minX()); x < int(frame.maxX()); ++x) {
                const double ink = row.pixelColor(x, y).alpha() * (255 - row.pixelColor(x, y).lightness()) / 65025.0;
                sum += ink * x;
                weight += ink;
            }
        return weight > 0 ? sum / weight : 0;
    };
    const int top = int(frame.minY()), h = int(frame.height());
    return meanX(top + h * 2 / 5, top + h * 3 / 5) - meanX(top, top + h / 4);
}

Rect mirrored(Rect r, double width) {
    r.origin.x = width - r.maxX();
    return r;
}

}  // namespace

TEST_F(TableViewCellLayout, RightToLeftMirrorsAccessoryAndContent) {
    struct Case {
        const char* name;
        TableViewCellStyle style;
        std::function<void(TableViewCell&)> setUp;
    };
    const Case cases[] = {
        {"accessory view", TableViewCellStyle::Default,
         [](TableViewCell& c) { c.setAccessoryView(std::make_shared<View>(Rect(0, 0, 20, 20))); }},
        {"disclosure", TableViewCellStyle::Default, [](TableViewCell& c) { c.setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator); }},
        {"value and image", TableViewCellStyle::Value1,
         [](TableViewCell& c) {
             c.detailTextLabel()->setText("Always");
             c.imageView()->setImage(Image::systemImage("lock.circle", 29));
             c.setAccessoryType(TableViewCellAccessoryType::Checkmark);
         }},
        {"no accessory", TableViewCellStyle::Subtitle, [](TableViewCell& c) { c.detailTextLabel()->setText("Science"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application::shared().setLayoutDirection(LayoutDirection::LeftToRight);
        TableViewCell cell(c.style, "Row");
        cell.setFrame(Rect(0, 0, 320, 44));
        cell.textLabel()->setText("Biology");
        c.setUp(cell);
        cell.layoutSubviews();
        const Frames ltr = framesOf(cell);
        Application::shared().setLayoutDirection(LayoutDirection::RightToLeft);
        cell.layoutSubviews();
        const Frames rtl = framesOf(cell);
        if (ltr.accessory.width() > 0) {
            EXPECT_EQ(rtl.accessory, mirrored(ltr.accessory, 320));
        }
        EXPECT_EQ(rtl.content, mirrored(ltr.content, 320));
        EXPECT_EQ(rtl.text, mirrored(ltr.text, 320));
        if (!cell.detailTextLabel()->text().empty()) {
            EXPECT_EQ(rtl.detail, mirrored(ltr.detail, 320));
        }
        if (cell.imageView()->image()) {
            EXPECT_EQ(rtl.image, mirrored(ltr.image, 320));
        }
        EXPECT_GT(rtl.text.width(), 0);
    }
}

TEST_F(TableViewCellLayout, FramesInBothDirections) {
    TableViewCell cell(TableViewCellStyle::Value1, "Row");
    cell.setFrame(Rect(0, 0, 320, 44));
    cell.textLabel()->setText("Biology");
    cell.detailTextLabel()->setText("Always");
    cell.setAccessoryView(std::make_shared<View>(Rect(0, 0, 20, 20)));
    cell.layoutSubviews();
    EXPECT_EQ(cell.accessoryView()->frame(), Rect(284, 12, 20, 20));
    EXPECT_EQ(cell.contentView()->frame(), Rect(0, 0, 284, 44));
    EXPECT_EQ(cell.textLabel()->frame().x(), 15);
    EXPECT_EQ(cell.detailTextLabel()->frame().maxX(), 284 - 6);
    EXPECT_EQ(cell.detailTextLabel()->textAlignment(), TextAlignment::Right);

    Application::shared().setLayoutDirection(LayoutDirection::RightToLeft);
    cell.layoutSubviews();
    EXPECT_EQ(cell.accessoryView()->frame(), Rect(16, 12, 20, 20)) << "the accessory at the left end";
    EXPECT_EQ(cell.contentView()->frame(), Rect(36, 0, 284, 44)) << "the content beside it";
    EXPECT_EQ(cell.textLabel()->frame().maxX(), 284 - 15) << "the text from the content's right edge";
    EXPECT_EQ(cell.detailTextLabel()->frame().x(), 6);
    EXPECT_EQ(cell.detailTextLabel()->textAlignment(), TextAlignment::Left) << "the value keeps to the trailing edge";

    // A row narrower than its insets: labels shrink to nothing, never below.
    cell.setFrame(Rect(0, 0, 30, 44));
    cell.layoutSubviews();
    EXPECT_GE(cell.textLabel()->frame().width(), 0);
    EXPECT_GE(cell.detailTextLabel()->frame().width(), 0);
}

// A shown row lays itself out again when the direction changes.
TEST_F(TableViewCellLayout, AShownRowFollowsADirectionChange) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
    cell->setFrame(Rect(0, 100, 320, 44));
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    root->view()->addSubview(cell);
    ui.advanceBy(0);
    EXPECT_EQ(cell->contentView()->frame().x(), 0);
    EXPECT_GT(tipOffset(Snapshot::render(*cell), framesOf(*cell).accessory), 2) << "the chevron points right";
    Application::shared().setLayoutDirection(LayoutDirection::RightToLeft);
    ui.advanceBy(0);
    EXPECT_EQ(cell->contentView()->frame().x(), 34);
    EXPECT_LT(tipOffset(Snapshot::render(*cell), framesOf(*cell).accessory), -2) << "the chevron points left";
}
