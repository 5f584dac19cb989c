// Simulated input through QTest: taps by name reach their control, marked
// (pre-edit) text stays out of the field's text until committed, table cells
// are reused as rows scroll by.
#include "UI/AppHarness.h"
#include "UI/Button.h"
#include "UI/GestureRecognizer.h"
#include "UI/Label.h"
#include "UI/StackView.h"
#include "UI/Switch.h"
#include "UI/TableView.h"
#include "UI/TextField.h"
#include "UI/ViewController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

struct InputTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
};

TEST_F(InputTest, TapsByNameHitTheirControl) {
    auto root = std::make_shared<ViewController>();
    auto window = ui.show(root);
    int joined = 0, switched = 0;
    auto join = Button::withTitle("Join", [&] { ++joined; });
    join->setFrame(Rect(20, 20, 100, 44));
    auto toggle = std::make_shared<Switch>(Rect(20, 80, 0, 0));
    toggle->setAccessibilityLabel("Automatically");
    toggle->addAction([&](Control&) { ++switched; }, ControlEvent::ValueChanged);
    auto covered = Button::withTitle("Hidden", [&] { joined += 100; });
    covered->setHidden(true);
    root->view()->addSubview(join);
    root->view()->addSubview(toggle);
    root->view()->addSubview(covered);
    EXPECT_TRUE(ui.tap("Join"));
    EXPECT_TRUE(ui.tap("Automatically"));
    EXPECT_FALSE(ui.tap("Hidden"));
    EXPECT_FALSE(ui.tap("Nobody"));
    EXPECT_EQ(joined, 1);
    EXPECT_EQ(switched, 1);
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(InputTest, MarkedTextReportsNothingUntilCommitted) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto field = std::make_shared<TextField>(Rect(20, 20, 300, 34));
    root->view()->addSubview(field);
    int changes = 0;
    field->addAction([&](Control&) { ++changes; }, ControlEvent::EditingChanged);
    ASSERT_TRUE(field->becomeFirstResponder());
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field->lineEdit(), &preedit);
    EXPECT_EQ(field->markedText(), "ni");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 0);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(field->lineEdit(), &commit);
    EXPECT_EQ(field->markedText(), "");
    EXPECT_EQ(field->text(), "你");
    EXPECT_EQ(changes, 1);
    ui.type("ab");
    EXPECT_EQ(field->text(), "你ab");
    EXPECT_EQ(changes, 3);
}

class RefusingDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldChangeCharacters(TextField&, std::size_t, std::size_t, const std::string& replacement) override {
        return replacement.find_first_not_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return true;
    }
    int returns = 0;
};

TEST_F(InputTest, DelegateRefusesChangesAndAnswersReturn) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto field = std::make_shared<TextField>(Rect(20, 20, 300, 34));
    auto delegate = std::make_shared<RefusingDelegate>();
    field->setDelegate(delegate);
    root->view()->addSubview(field);
    int exits = 0;
    field->addAction([&](Control&) { ++exits; }, ControlEvent::EditingDidEndOnExit);
    field->becomeFirstResponder();
    ui.type("12a3");
    EXPECT_EQ(field->text(), "123");
    ui.key(Qt::Key_Return);
    EXPECT_EQ(delegate->returns, 1);
    EXPECT_EQ(exits, 1);
}

class NumbersSource : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRowsInSection(TableView&, int) override { return 200; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath ip) override {
        auto cell = table.dequeueReusableCell("Number", ip);
        cell->textLabel()->setText("Row " + std::to_string(ip.row));
        seen.insert(cell.get());
        return cell;
    }
    void didSelectRow(TableView&, IndexPath ip) override { selected.push_back(ip.row); }
    std::set<const TableViewCell*> seen;
    std::vector<int> selected;
};

class CountingCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++reuses;
    }
    static inline int reuses = 0;
};

TEST_F(InputTest, TableReusesCellsAsRowsScrollBy) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto table = std::make_shared<TableView>(TableViewStyle::Plain, Rect(0, 0, 400, 440));
    auto source = std::make_shared<NumbersSource>();
    table->setDataSource(source);
    table->setTableDelegate(source);
    table->registerCellClass<CountingCell>("Number");
    root->view()->addSubview(table);
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 10u);
    CountingCell::reuses = 0;
    for (int i = 1; i <= 50; ++i) table->setContentOffset({0, i * 44.0 * 3});
    EXPECT_LE(source->seen.size(), 14u);  // a screenful and a few, not 160 rows' worth
    EXPECT_GT(CountingCell::reuses, 100);
    auto visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front().row, 150);
    EXPECT_EQ(table->cellForRow({0, 150})->textLabel()->text(), "Row 150");
    ASSERT_TRUE(ui.tap("Row 152"));
    EXPECT_EQ(source->selected, std::vector{152});
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 152}));
    EXPECT_EQ(table->model()->rowCount(table->model()->index(0, 0, {})), 200);
}

TEST_F(InputTest, StackCollapsesHiddenViews) {
    auto a = std::make_shared<View>(Rect(0, 0, 50, 20));
    auto b = std::make_shared<View>(Rect(0, 0, 50, 30));
    auto c = std::make_shared<View>(Rect(0, 0, 50, 40));
    auto stack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{a, b, c}, Rect(0, 0, 100, 70));
    stack->setAxis(LayoutAxis::Vertical);
    stack->setAlignment(StackAlignment::Center);
    stack->setSpacing(10);
    b->setHidden(true);
    stack->layoutIfNeeded();
    EXPECT_EQ(a->frame(), Rect(25, 0, 50, 20));
    EXPECT_EQ(c->frame().y(), 30);
    EXPECT_EQ(stack->sizeThatFits({}), (Size{50, 70}));
}

TEST_F(InputTest, HarnessStepsFailClearlyAndSnapWritesNumberedFiles) {
    auto root = std::make_shared<ViewController>();
    auto window = ui.show(root);
    auto label = std::make_shared<Label>("Classes", Rect(10, 10, 200, 30));
    root->view()->addSubview(label);
    char tmpl[] = "/tmp/ui-harness-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    auto harness = std::make_shared<AppHarness>(HarnessOptions{"", {1024, 768}, tmpl, ""});
    EXPECT_TRUE(harness->runStep("expect Class"));
    EXPECT_EQ(harness->runStep("expect Teachers").error(), "\"Teachers\" is not on screen");
    EXPECT_EQ(harness->runStep("tap Nobody").error(), "nothing named \"Nobody\" is on screen");
    EXPECT_FALSE(harness->runStep("snap ../escape"));
    EXPECT_FALSE(harness->runStep("wait soon"));
    EXPECT_FALSE(harness->runStep("fly away"));
    EXPECT_TRUE(harness->runStep("await Class"));
    EXPECT_TRUE(harness->runStep("await 5 Class"));
    EXPECT_EQ(harness->runStep("await 5 Teachers").error(), "\"Teachers\" is not on screen");  // the runner looks again
    EXPECT_EQ(harness->runStep("await").error(), "await takes a text to wait for");
    ASSERT_TRUE(harness->runStep("snap root"));
    auto image = QImage(QString::fromStdString(std::string(tmpl) + "/01-root.png"));
    EXPECT_EQ(image.size(), QSize(1024, 768));
    std::filesystem::remove_all(tmpl);
}

TEST_F(InputTest, AHarnessSwipeIsOnePanFromNearTheOppositeEdge) {
    auto root = std::make_shared<ViewController>();
    auto window = ui.show(root);
    std::vector<GestureState> states;
    Point lifted;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        states.push_back(g.state());
        lifted = static_cast<PanGestureRecognizer&>(g).translationInView(nullptr);
    });
    root->view()->addGestureRecognizer(pan);
    AppHarness harness(HarnessOptions{"", {1024, 768}, "", ""});
    ASSERT_TRUE(harness.runStep("swipe up 150"));
    ui.settle();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states.back(), GestureState::Ended);
    EXPECT_DOUBLE_EQ(lifted.y, -150);
    EXPECT_EQ(lifted.x, 0);
    EXPECT_EQ(harness.runStep("swipe sideways").error(), "swipe goes up, down, left or right");
    EXPECT_FALSE(harness.runStep("swipe up far"));
}

TEST(AppHarnessOptions, ParseTakesItsOptionsAndRefusesBadSizes) {
    std::vector<std::string> args = {"app", "--root", "/tmp/r", "--size", "800x600", "--keep", "--snapshot", "/tmp/s"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    auto options = AppHarness::parse(argc, argv.data());
    ASSERT_TRUE(options);
    EXPECT_EQ(options->root, "/tmp/r");
    EXPECT_EQ(options->size, (Size{800, 600}));
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "--keep");
    for (const char* bad : {"800", "800x", "10x10", "800x600x2", "axb"}) {
        std::string size = bad;
        std::vector<char*> v = {args[0].data(), const_cast<char*>("--size"), size.data(), nullptr};
        int n = 3;
        EXPECT_FALSE(AppHarness::parse(n, v.data())) << bad;
    }
}

}  // namespace

namespace {

TEST_F(InputTest, AccessibilityReachesQtWithLabelsRolesOrderAndActions) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    int joined = 0, custom = 0;
    auto join = Button::withTitle("Join", [&] { ++joined; });
    join->setAccessibilityHint("Joins the class");
    auto title = std::make_shared<Label>("Classes");
    title->setAccessibilityTraits(AccessibilityTrait::Header);
    auto box = std::make_shared<View>(Rect(0, 0, 300, 300));
    box->addSubview(join);
    box->addSubview(title);
    box->setAccessibilityElements({title, join});  // read the header first
    box->setAccessibilityCustomActions({{"Leave Class", [&] { ++custom; return true; }}});
    root->view()->addSubview(box);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(join->widget());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), "Join");
    EXPECT_EQ(button->text(QAccessible::Description), "Joins the class");
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(joined, 1);
    QAccessibleInterface* container = QAccessible::queryAccessibleInterface(box->widget());
    ASSERT_EQ(container->childCount(), 2);
    EXPECT_EQ(container->child(0)->role(), QAccessible::Heading);
    EXPECT_EQ(container->child(1)->text(QAccessible::Name), "Join");
    container->actionInterface()->doAction("Leave Class");
    EXPECT_EQ(custom, 1);
    join->setEnabled(false);
    EXPECT_TRUE(button->state().disabled);
}

}  // namespace

#include "UI/TextView.h"

namespace {

TEST_F(InputTest, TextViewTakesSeveralLinesAndReportsCommittedChanges) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto text = std::make_shared<TextView>(Rect(10, 10, 300, 120));
    root->view()->addSubview(text);
    int changes = 0;
    text->addAction([&](Control&) { ++changes; }, ControlEvent::EditingChanged);
    text->setText("set by code");
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(text->becomeFirstResponder());
    text->setText("");
    ui.type("one");
    ui.key(Qt::Key_Return);
    ui.type("two");
    EXPECT_EQ(text->text(), "one\ntwo");
    EXPECT_EQ(changes, 7);
    text->setEditable(false);
    EXPECT_FALSE(text->isFirstResponder());
}

}  // namespace
