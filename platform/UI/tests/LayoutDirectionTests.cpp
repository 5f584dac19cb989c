// A program's layout direction at start: the direction of the language its
// texts come in, which is the localization it ships that serves the
// process's languages; a program without a right-to-left one stays left to
// right. Rows of a stack view, a button's image and title, the navigation
// bar and a text field's natural alignment run from the leading edge.
#include "UI/AppHarness.h"
#include "UI/Application.h"
#include "UI/Button.h"
#include "UI/Image.h"
#include "UI/NavigationBar.h"
#include "UI/NavigationController.h"
#include "UI/Snapshot.h"
#include "UI/StackView.h"
#include "UI/TextField.h"
#include "UI/ViewController.h"
#include "UI/testing/UITestEnvironment.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn::ui;

namespace {

constexpr auto LTR = LayoutDirection::LeftToRight;
constexpr auto RTL = LayoutDirection::RightToLeft;

TEST(LayoutDirection, LanguagesReadInTheirScriptsDirection) {
    const std::pair<const char*, LayoutDirection> cases[] = {
        {"ar", RTL}, {"ar_EG", RTL}, {"he", RTL}, {"he-IL", RTL}, {"fa", RTL}, {"ur", RTL}, {"az_Arab", RTL},
        {"en", LTR}, {"de_DE", LTR}, {"zh-Hant", LTR}, {"az_Latn", LTR}, {"", LTR}, {"xx", LTR}, {"!!", LTR},
    };
    for (const auto& [language, direction] : cases) EXPECT_EQ(Application::layoutDirectionForLanguage(language), direction) << language;
}

TEST(LayoutDirection, TheLocalizationTheTextsComeInDecides) {
    using List = std::vector<std::string>;
    const struct {
        List shipped, preferred;
        LayoutDirection direction;
    } cases[] = {
        {{"ar", "en"}, {"ar"}, RTL},
        {{"ar", "en"}, {"ar_SA"}, RTL},
        {{"ar", "en"}, {"fr", "ar"}, RTL},        // no French: the texts are Arabic
        {{"ar", "en"}, {"en", "ar"}, LTR},
        {{"ar", "en"}, {"he", "en"}, LTR},        // no Hebrew: the texts are English
        {{"en"}, {"ar"}, LTR},                    // a program with English alone
        {{}, {"ar"}, LTR},
        {{"ar", "en"}, {}, LTR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Application::layoutDirectionForLocalizations(c.shipped, c.preferred), c.direction)
            << testing::PrintToString(c.shipped) << " for " << testing::PrintToString(c.preferred);
}

struct LayoutDirectionAtStart : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
    void TearDown() override {
        ::unsetenv("VORN_LANGUAGES");
        Application::shared().setLayoutDirection(LTR);
    }
};

TEST_F(LayoutDirectionAtStart, TheProcesssLanguagesSetTheApplicationsDirection) {
    auto& app = Application::shared();
    ::setenv("VORN_LANGUAGES", "ar,en", 1);
    app.setLayoutDirectionForLocalizations({"en"});
    EXPECT_EQ(app.traitCollection().layoutDirection, LTR);
    app.setLayoutDirectionForLocalizations({"ar", "en"});
    EXPECT_EQ(app.traitCollection().layoutDirection, RTL);
    ::setenv("VORN_LANGUAGES", "de", 1);
    app.setLayoutDirectionForLocalizations({"ar", "en"});
    EXPECT_EQ(app.traitCollection().layoutDirection, LTR);
}

TEST_F(LayoutDirectionAtStart, RowsAndButtonsRunFromTheLeadingEdge) {
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    const auto box = [](double width) {
        auto view = std::make_shared<View>(Rect(0, 0, width, 10));
        view->setBackgroundColor(Color::systemRed());
        return view;
    };
    auto a = box(30), b = box(50), c = box(20), d = box(20);
    auto row = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{a, b}, Rect(0, 0, 85, 10));  // just wide enough
    row->setSpacing(5);
    row->setFixedSize(a.get(), {30, 10});
    row->setFixedSize(b.get(), {50, 10});
    auto column = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{c, d}, Rect(0, 20, 200, 40));
    column->setAxis(LayoutAxis::Vertical);
    column->setAlignment(StackAlignment::Leading);
    // The 20 pt image and a title, centred together in the button.
    ImageContext square({20, 20});
    square.fill(Color::systemRed(), square.bounds());
    auto button = std::make_shared<Button>(ButtonType::Custom);
    button->setImage(square.makeImage());
    button->setTitle("Go");
    button->setFrame(Rect(0, 70, 120, 30));
    auto natural = std::make_shared<TextField>(Rect(0, 110, 200, 30));
    auto left = std::make_shared<TextField>(Rect(0, 150, 200, 30));
    left->setTextAlignment(TextAlignment::Left);
    const auto alignedRight = [](TextField& field) { return bool(field.lineEdit()->alignment() & Qt::AlignRight); };
    for (auto view : std::initializer_list<std::shared_ptr<View>>{row, column, button, natural, left}) root->view()->addSubview(view);
    // Where the button's red image is: its ink's mean x.
    const auto imageX = [&] {
        const QImage shot = Snapshot::render(*button);
        double sum = 0, n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (const QColor p = shot.pixelColor(x, y); p.alpha() > 200 && p.red() > 200 && p.green() < 100) sum += x, n += 1;
        return n > 0 ? sum / n : -1;
    };

    root->view()->layoutIfNeeded();
    EXPECT_EQ(a->frame().x(), 0);
    EXPECT_EQ(b->frame(), Rect(35, 0, 50, 10));
    EXPECT_LT(imageX(), 60);
    EXPECT_FALSE(alignedRight(*natural));
    const Rect cFrame = c->frame(), dFrame = d->frame();
    Application::shared().setLayoutDirection(RTL);
    root->view()->layoutIfNeeded();
    EXPECT_EQ(a->frame(), Rect(55, 0, 30, 10)) << "the first view at the right end";
    EXPECT_EQ(b->frame(), Rect(0, 0, 50, 10));
    EXPECT_EQ(c->frame(), cFrame) << "a column does not move";
    EXPECT_EQ(d->frame(), dFrame);
    EXPECT_GT(imageX(), 60) << "the image right of the title";
    EXPECT_TRUE(alignedRight(*natural)) << "natural: the leading edge";
    EXPECT_FALSE(alignedRight(*left)) << "an alignment set stays";
}

TEST_F(LayoutDirectionAtStart, TheNavigationBarMirrors) {
    auto root = std::make_shared<ViewController>();
    auto pushed = std::make_shared<ViewController>();
    pushed->navigationItem().setTitle("Details");
    pushed->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, nullptr));
    auto navigation = std::make_shared<NavigationController>(root);
    ui.show(navigation);
    navigation->pushViewController(pushed, false);
    ui.advanceBy(0.5);
    NavigationBar& bar = navigation->navigationBar();
    const double width = bar.bounds().width();
    const auto inBar = [&](View& v) { return v.convertRect(v.bounds(), &bar); };
    const auto done = [&]() -> View& { return *AppHarness::findView(bar, "Done"); };
    ASSERT_TRUE(AppHarness::findView(bar, "Done"));
    const Rect back = inBar(*bar.backButton()), doneFrame = inBar(done());
    EXPECT_LT(back.maxX(), width / 2);
    EXPECT_GT(doneFrame.minX(), width / 2);
    ASSERT_TRUE(bar.backButton()->currentImage());
    EXPECT_TRUE(bar.backButton()->currentImage()->isDirectional()) << "the back chevron points to the leading edge";

    Application::shared().setLayoutDirection(RTL);
    bar.layoutIfNeeded();
    const auto mirrored = [&](Rect r) { return Rect(width - r.maxX(), r.y(), r.width(), r.height()); };
    EXPECT_EQ(inBar(*bar.backButton()), mirrored(back)) << "the back button at the right";
    EXPECT_EQ(inBar(done()), mirrored(doneFrame)) << "Done at the left";
    EXPECT_EQ(bar.titleLabel()->frame().midX(), width / 2);
}

}  // namespace
