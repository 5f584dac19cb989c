// Images, colours and traits: files and data that are not images fail
// clearly, oval contexts keep only the oval, named colours follow light and
// dark, and a style change reaches views and controllers.
#include "Foundation/FileUtilities.h"
#include "UI/Application.h"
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
