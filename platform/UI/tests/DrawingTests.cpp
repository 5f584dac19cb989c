// Images, colours and traits: files and data that are not images fail
// clearly, oval contexts keep only the oval, directional images mirror where
// their view lays out right to left, named colours follow light and dark,
// and a style change reaches views and controllers.
#include "Foundation/FileUtilities.h"
#include "UI/Application.h"
#include "UI/Button.h"
#include "UI/Image.h"
#include "UI/ImageView.h"
#include "UI/Snapshot.h"
#include "UI/ViewController.h"
#include "UI/Window.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

using namespace vorn::ui;

namespace {

struct DrawingTest : ::testing::Test {
    vorn::TestRunLoop loop;
    UITestEnvironment ui{loop};
};

TEST_F(DrawingTest, ImagesRoundTripAndJunkIsAClearError) {
    ImageContext context({40, 40}, true);
    context.fill(Color::systemRed(), context.bounds());
    Image red = context.makeImage();
    auto png = Image::fromData(red.pngData());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size(), (Size{40, 40}));
    EXPECT_EQ(png->qimage().pixelColor(20, 20).red(), 255);
    auto jpeg = Image::fromData(red.jpegData(0.9));
    ASSERT_TRUE(jpeg);
    EXPECT_GT(jpeg->qimage().pixelColor(20, 20).red(), 200);
    for (const vorn::Data& junk : {vorn::Data{}, vorn::Data{0x89, 'P', 'N', 'G'}, vorn::Data(100, 0xff)}) {
        auto bad = Image::fromData(junk);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().domain, VornUIErrorDomain);
    }
    EXPECT_FALSE(Image::fromFile("/nonexistent/photo.png"));
    EXPECT_FALSE(Image::systemImage("no.such.symbol"));
    ASSERT_TRUE(Image::systemImage("lock.circle", 32));
    EXPECT_TRUE(Image::systemImage("lock.circle", 32)->isTemplate());
}

TEST_F(DrawingTest, OvalContextsKeepOnlyTheOval) {
    ImageContext context({100, 100});
    context.clipToOval();
    context.fill(Color::systemBlue(), context.bounds());
    Image avatar = context.makeImage();
    EXPECT_EQ(avatar.qimage().pixelColor(1, 1).alpha(), 0);       // a corner
    EXPECT_EQ(avatar.qimage().pixelColor(50, 50).alpha(), 255);   // the middle
    EXPECT_EQ(avatar.qimage().pixelColor(50, 1).alpha() > 0, true);  // the top edge of the oval
}

// A directional image draws mirrored about its own rect where its view lays
// out right to left, in an image view (also aspect-fit into a wider view) and
// a button; a plain image never mirrors, and tinting keeps the direction.
TEST_F(DrawingTest, DirectionalImagesMirrorWhereTheirViewReadsRightToLeft) {
    struct Restore {
        ~Restore() { Application::shared().setLayoutDirection(LayoutDirection::LeftToRight); }
    } restore;
    // 20 × 10: the left half red, the right half clear.
    ImageContext context({20, 10});
    context.fill(Color::systemRed(), Rect(0, 0, 10, 10));
    const Image plain = context.makeImage();
    const Image arrow = plain.directional();
    EXPECT_FALSE(plain.isDirectional());
    EXPECT_TRUE(arrow.isDirectional());
    EXPECT_TRUE(arrow.withTintColor(Color::systemBlue()).isDirectional());
    EXPECT_FALSE(arrow.directional(false).isDirectional());
    EXPECT_EQ(arrow.forLayoutDirection(LayoutDirection::RightToLeft).qimage(), plain.qimage().mirrored(true, false));
    EXPECT_EQ(arrow.forLayoutDirection(LayoutDirection::LeftToRight).qimage(), plain.qimage());
    EXPECT_EQ(plain.forLayoutDirection(LayoutDirection::RightToLeft).qimage(), plain.qimage());

    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto exact = std::make_shared<ImageView>(arrow, Rect(0, 0, 20, 10));
    auto fitted = std::make_shared<ImageView>(arrow, Rect(0, 20, 60, 10));  // drawn at x 20...40
    fitted->setContentMode(ContentMode::ScaleAspectFit);
    auto unmirrored = std::make_shared<ImageView>(plain, Rect(0, 40, 20, 10));
    auto button = std::make_shared<Button>(ButtonType::Custom);
    button->setImage(arrow);
    button->setFrame(Rect(0, 60, 40, 30));  // inset 10 at each side: the image at x 10...30, y 10...20
    for (auto view : std::initializer_list<std::shared_ptr<View>>{exact, fitted, unmirrored, button}) root->view()->addSubview(view);
    const auto red = [](View& view, int x, int y) { return Snapshot::render(view).pixelColor(x, y).alpha() > 200; };
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "rtl" : "ltr");
        Application::shared().setLayoutDirection(rtl ? LayoutDirection::RightToLeft : LayoutDirection::LeftToRight);
        EXPECT_EQ(red(*exact, 2, 5), !rtl);
        EXPECT_EQ(red(*exact, 17, 5), rtl);
        EXPECT_EQ(red(*fitted, 22, 5), !rtl) << "mirrored about the drawn rect, not the view";
        EXPECT_EQ(red(*fitted, 37, 5), rtl);
        EXPECT_FALSE(red(*fitted, 5, 5));
        EXPECT_FALSE(red(*fitted, 55, 5));
        EXPECT_TRUE(red(*unmirrored, 2, 5));
        EXPECT_FALSE(red(*unmirrored, 17, 5));
        EXPECT_EQ(red(*button, 12, 15), !rtl);
        EXPECT_EQ(red(*button, 27, 15), rtl);
    }
}

class StyleRecorder : public ViewController {
public:
    void traitCollectionDidChange(const TraitCollection& previous) override { changes.push_back(previous.userInterfaceStyle); }
    std::vector<UserInterfaceStyle> changes;
};

TEST_F(DrawingTest, NamedColoursFollowTheStyleAndChangesReachControllers) {
    char pattern[] = "/tmp/ui-colours-XXXXXX";
    std::string folder = ::mkdtemp(pattern);
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>LockScreenInfo</key><dict><key>light</key><string>#112233</string><key>dark</key><string>#DDEEFFCC</string></dict>"
        "<key>Plain</key><string>#00FF00</string><key>Broken</key><string>green</string></dict></plist>";
    ASSERT_TRUE(vorn::writeFileAtomically(folder + "/Colors.plist", vorn::Data(plist.begin(), plist.end()), 0644));
    auto info = Color::named("LockScreenInfo", folder);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->resolved(UserInterfaceStyle::Light), (RGBA{0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1}));
    EXPECT_NEAR(info->resolved(UserInterfaceStyle::Dark).a, 0xCC / 255.0, 1e-9);
    EXPECT_TRUE(Color::named("Plain", folder));
    EXPECT_FALSE(Color::named("Broken", folder));
    EXPECT_FALSE(Color::named("Missing", folder));
    EXPECT_FALSE(Color::named("LockScreenInfo", "/nonexistent"));

    auto controller = std::make_shared<StyleRecorder>();
    auto window = ui.show(controller);
    auto image = std::make_shared<ImageView>(Image::systemImage("lock.circle", 64), Rect(0, 0, 64, 64));
    image->setTintColor(*info);
    controller->view()->addSubview(image);
    Application::shared().setUserInterfaceStyle(UserInterfaceStyle::Dark);
    EXPECT_EQ(controller->changes, std::vector{UserInterfaceStyle::Light});
    EXPECT_EQ(image->traitCollection().userInterfaceStyle, UserInterfaceStyle::Dark);
    QImage shot = Snapshot::render(*image);
    EXPECT_EQ(shot.pixelColor(32, 2).red(), 0xDD);  // the ring, in the dark colour
    Application::shared().setUserInterfaceStyle(UserInterfaceStyle::Light);
    vorn::removeItem(folder);
}

}  // namespace
