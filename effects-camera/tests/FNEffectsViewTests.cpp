// The effects view on the manual clock: its tables, mode changes, freezes,
// gestures, orientation turns, stills, bad frames, and its pictures.
#include "FNEffectsView.h"

#include "Media/CaptureDevice.h"
#include "Media/GStreamer.h"
#include "Media/JPEGCodec.h"
#include "Media/MotionController.h"
#include "Photos/AssetsSaver.h"
#include "Photos/PhotoLibrary.h"
#include "Photos/Predicate.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Foundation/DispatchQueue.h"
#include "Log/Log.h"
#include "UI/Snapshot.h"
#include "UI/testing/UITestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>

#include <gst/gst.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>

using namespace vorn;
using ui::Point;
using ui::Rect;
using ui::Size;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = std::numbers::pi;

struct Recorder : FNEffectsViewDelegate {
    std::vector<std::string> calls;
    void effectsView(FNEffectsView&, int from, int to) override {
        calls.push_back("will " + std::to_string(from) + ">" + std::to_string(to));
    }
    void effectsViewDidChangeMode(FNEffectsView& view) override { calls.push_back("did " + std::to_string(view.mode())); }
};

// The committed test chart as a BGRA buffer.
std::shared_ptr<PixelBuffer> testChart() {
    QImage image(QString(FLASHNOOK_TEST_CHART));
    image = image.convertToFormat(QImage::Format_RGB32);
    auto buffer = *PixelBuffer::make(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(buffer->baseAddress() + y * buffer->bytesPerRow(), image.constScanLine(y), std::size_t(image.width()) * 4);
    return buffer;
}

std::string snapshotFolder() {
    const char* build = std::getenv("VORN_TEST_BINARY_DIR");
    std::string folder = std::string(build ? build : ".") + "/snapshots/flashnook";
    (void)createDirectory(std::string(build ? build : ".") + "/snapshots", 0755);
    (void)createDirectory(folder, 0755);
    return folder;
}

void writePNG(const PixelBuffer& buffer, const std::string& name) {
    QImage image(buffer.baseAddress(), buffer.width(), buffer.height(), qsizetype(buffer.bytesPerRow()), QImage::Format_RGB32);
    EXPECT_TRUE(image.save(QString::fromStdString(snapshotFolder() + "/" + name + ".png")));
}

// The chart through one GStreamer element (a fixed description from the table below) into a PNG.
bool gstReference(const std::string& element, const std::string& path) {
    if (!ensureGStreamer()) return false;
    std::string description = "filesrc name=src ! pngdec ! videoconvert ! " + element +
                              " ! videoconvert ! pngenc snapshot=true ! filesink name=sink";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        if (error) g_error_free(error);
        return false;
    }
    if (error) g_error_free(error);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_object_set(src, "location", FLASHNOOK_TEST_CHART, nullptr);
    g_object_set(sink, "location", path.c_str(), nullptr);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

std::string slug(std::string name) {
    for (auto& c : name) c = c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

struct FNEffectsViewTest : ::testing::Test {
    TestRunLoop loop;
    ui::UITestEnvironment ui{loop, {768, 1024}};
    fs::path root = fs::temp_directory_path() / ("fn-effects-" + std::to_string(getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    void SetUp() override {
        fs::remove_all(root);
        CaptureDevice::resetToDefaults();
        UserDefaults::setStandardUserDefaults(*UserDefaults::make("com.quorvin.Flashnook", (root / "prefs").string()));
    }
    void TearDown() override {
        UserDefaults::setStandardUserDefaults(nullptr);
        CaptureDevice::resetToDefaults();
        fs::remove_all(root);
    }
    std::shared_ptr<FNEffectsView> make(std::optional<std::string> effect = std::nullopt) {
        auto view = FNEffectsView::make(Rect(0, 0, 768, 1024), std::move(effect));
        view->setDelegate(recorder);
        return view;
    }
    void frame(FNEffectsView& view, std::shared_ptr<PixelBuffer> pixels = nullptr) {
        view.renderViewWithInputBuffer(SampleBuffer(pixels ? pixels : testChart(), 0.0));
    }
    std::shared_ptr<FNEffectsView> single(const std::string& effect) {
        auto view = make();
        frame(*view);
        view->ppt_simulateEffectLayerTap(effect);
        loop.advanceBy(0.25);
        frame(*view);
        return view;
    }
    Point point(FNEffectsView& view) { return {view.currentFilter()->point("inputPoint").x, view.currentFilter()->point("inputPoint").y}; }
};

}  // namespace

TEST(FNEffectsViewTables, ImageSizes) {
    struct Case {
        Size screenPixels;
        std::vector<CaptureDeviceFormat> formats;
        Size expected;
    };
    const Case cases[] = {
        {{1536, 2048}, {{2592, 1936}}, {1536, 2048}},                  // 4 W = 3 H: the screen exactly
        {{750, 1334}, {{2592, 1936}}, {1008, 1344}},                   // 1000 rounded up to 1008
        {{1536, 2048}, {{640, 480}, {1280, 960}, {1280, 720}}, {960, 1280}},  // the widest below 1.38
        {{1536, 2048}, {{1280, 720}, {1920, 1080}}, {0, 0}},           // none qualifies
        {{1536, 2048}, {{1280, 960, "BGRA"}}, {0, 0}},                 // not "420f"
    };
    for (const auto& c : cases) {
        Size s = FNEffectsView::sampleBuffersSize(c.formats, c.screenPixels);
        EXPECT_EQ(s.width, c.expected.width) << c.screenPixels.width;
        EXPECT_EQ(s.height, c.expected.height) << c.screenPixels.width;
    }
}

TEST(FNEffectsViewTables, CellsContentsRectanglesLabelsAndStrips) {
    Size screen{768, 1024};
    EXPECT_EQ(FNEffectsView::gridCellFrame(0, screen), Rect(0, 0, 255, 340));
    EXPECT_EQ(FNEffectsView::gridCellFrame(4, screen), Rect(257, 342, 255, 340));
    EXPECT_EQ(FNEffectsView::gridCellFrame(8, screen), Rect(514, 684, 255, 340));

    Rect r = FNEffectsView::normalizedAspectFillContentsRect({1536, 2048}, screen);
    EXPECT_EQ(r, Rect(0, 0, 1, 1));
    Rect c0 = FNEffectsView::cellContentsRect(0, r);  // the top row is the mosaic's last third
    EXPECT_FLOAT_EQ(float(c0.x()), 0.0005f);
    EXPECT_FLOAT_EQ(float(c0.y()), 0.0005f + 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(float(c0.width()), 0.997f / 3.0f);
    EXPECT_FLOAT_EQ(float(c0.height()), 0.997f / 3.0f);
    Rect wide = FNEffectsView::normalizedAspectFillContentsRect({3, 4}, {1024, 768});
    EXPECT_DOUBLE_EQ(wide.height(), 0.5625);
    EXPECT_DOUBLE_EQ(wide.y(), 0.21875);
    EXPECT_EQ(FNEffectsView::normalizedAspectFillContentsRect({0, 4}, screen), Rect(0, 0, 1, 1));

    struct Strip {
        int orientation;
        Rect expected;
    };
    for (auto [o, expected] : {Strip{1, {0, 990, 768, 34}}, Strip{0, {0, 990, 768, 34}}, Strip{2, {0, 0, 768, 34}},
                               Strip{3, {0, 0, 34, 768}}, Strip{4, {990, 0, 34, 768}}, Strip{7, {}}})
        EXPECT_EQ(FNEffectsView::bottomSafeAreaInsetRect(o, 34, screen), expected) << o;

    struct Label {
        int orientation;
        double rotation, dx, dy;
    };
    Rect cell = FNEffectsView::gridCellFrame(0, screen);  // inner: inset 22, 211 x 296
    for (auto [o, rotation, dx, dy] : {Label{1, 0, 0, 148}, Label{2, kPi, 0, -148}, Label{3, kPi / 2, -105.5, 0},
                                       Label{4, -kPi / 2, 105.5, 0}, Label{0, 0, 0, 148}, Label{5, 0, -127.5, -170}}) {
        auto t = FNEffectsView::labelTransform(cell, o, {});
        EXPECT_DOUBLE_EQ(t.rotation, rotation) << o;
        EXPECT_DOUBLE_EQ(t.translation.x, dx) << o;
        EXPECT_DOUBLE_EQ(t.translation.y, dy) << o;
    }
    // A strip over the cell: inset 52 (inner 151 x 236).
    auto bottom = FNEffectsView::labelTransform(FNEffectsView::gridCellFrame(6, screen), 1,
                                                FNEffectsView::bottomSafeAreaInsetRect(1, 34, screen));
    EXPECT_DOUBLE_EQ(bottom.translation.y, 118);
}

TEST(FNEffectsViewTables, AnglesQuadrantsAndRotationPaths) {
    struct Angle {
        int orientation;
        double plain, mirrored;
    };
    for (auto [o, plain, mirrored] : {Angle{1, kPi / 2, kPi / 2}, Angle{2, -kPi / 2, -kPi / 2}, Angle{3, 0, kPi},
                                      Angle{4, kPi, 0}, Angle{0, 0, 0}, Angle{9, 0, 0}}) {
        EXPECT_DOUBLE_EQ(FNEffectsView::rotationAngle(o, false), plain) << o;
        EXPECT_DOUBLE_EQ(FNEffectsView::rotationAngle(o, true), mirrored) << o;
    }
    // Nearest quarter turn, halves away from zero, modulo 4 (-1 is 3).
    EXPECT_EQ(FNEffectsView::quadrant(-kPi / 2), 3);
    EXPECT_EQ(FNEffectsView::quadrant(kPi / 4), 1);
    EXPECT_EQ(FNEffectsView::quadrant(-kPi / 4), 3);
    EXPECT_EQ(FNEffectsView::quadrant(3 * kPi / 2), 3);
    EXPECT_EQ(FNEffectsView::quadrant(2 * kPi), 0);

    // In quarter turns: [mirrored][from][to] = {from, to}; the diagonal is no turn.
    const int table[2][4][4][2] = {{{{0, 0}, {0, 1}, {0, 2}, {0, -1}},
                                    {{1, 0}, {1, 1}, {1, 2}, {1, 3}},
                                    {{2, 0}, {2, 1}, {2, 2}, {2, 3}},
                                    {{-1, 0}, {3, 1}, {3, 2}, {3, 3}}},
                                   {{{0, 0}, {0, 1}, {0, 2}, {0, -1}},
                                    {{1, 0}, {1, 1}, {1, 2}, {1, -1}},
                                    {{2, 0}, {2, 1}, {2, 2}, {2, 3}},
                                    {{-1, 0}, {-1, 1}, {3, 2}, {3, 3}}}};
    for (int m = 0; m < 2; ++m)
        for (int from = 0; from < 4; ++from)
            for (int to = 0; to < 4; ++to) {
                auto [a, b] = FNEffectsView::rotationPath(from * kPi / 2, to * kPi / 2, m == 1);
                EXPECT_FLOAT_EQ(a, float(table[m][from][to][0] * kPi / 2)) << m << from << to;
                EXPECT_FLOAT_EQ(b, float(table[m][from][to][1] * kPi / 2)) << m << from << to;
            }
}

TEST_F(FNEffectsViewTest, ImageSizesAndQueuesComeFromTheCamerasAndTheFirstFrame) {
    auto view = make();
    // The configured formats' best is 1280 x 960, larger than the 768 x 1024 screen.
    EXPECT_EQ(view->smallImageSize().width, 768);
    EXPECT_EQ(view->largeImageSize().height, 1024);
    frame(*view, *PixelBuffer::make(1024, 768));  // equal to the small size as portrait
    EXPECT_EQ(view->directQueue().width(), 768);
    EXPECT_EQ(view->nineUpQueue().count(), 1);
    EXPECT_EQ(view->nineUpQueue().latest()->width(), 768);
}

TEST_F(FNEffectsViewTest, TapOnACellOpensItAndModesChangeAsTheyShould) {
    auto view = make();
    EXPECT_EQ(view->mode(), FNEffectsView::kGridMode);
    frame(*view);
    view->tapAt({300, 400});  // outside every cell? no: cell 4
    EXPECT_EQ(view->currentEffect(), "Normal");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will 1>0"}));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    loop.advanceBy(0.24);
    EXPECT_EQ(view->mode(), FNEffectsView::kGridMode);
    loop.advanceBy(0.02);
    EXPECT_EQ(view->mode(), FNEffectsView::kSingleEffectMode);
    EXPECT_TRUE(view->hasFullScreenEffectLayer());
    EXPECT_TRUE(view->panIsInstalled());
    EXPECT_TRUE(view->doubleTapIsEnabled());
    EXPECT_TRUE(view->isUserInteractionEnabled());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("Current Effect Mode"), 0);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey("Current Effect"), "Normal");

    view->toggleEffectsMode();  // back: waits for the next frame, and no "will"
    loop.advanceBy(1);
    EXPECT_EQ(view->mode(), FNEffectsView::kSingleEffectMode);
    frame(*view);
    EXPECT_EQ(view->mode(), FNEffectsView::kGridMode);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will 1>0", "did 0", "did 1"}));
    EXPECT_FALSE(view->panIsInstalled());
    EXPECT_FALSE(view->doubleTapIsEnabled());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("Current Effect Mode"), 1);
    loop.advanceBy(0.25);
    EXPECT_EQ(view->directQueue().count(), 0);  // flushed at the end

    // A tap in the gap between cells changes nothing.
    view->tapAt({256, 100});
    EXPECT_EQ(view->mode(), FNEffectsView::kGridMode);
    EXPECT_EQ(recorder->calls.size(), 3u);
}

TEST_F(FNEffectsViewTest, StartingOnAnEffectRendersBothAndTheFilterButtonFirstChoosesNormal) {
    auto view = make("Twirl");
    EXPECT_EQ(view->mode(), FNEffectsView::kSingleEffectMode);
    EXPECT_EQ(view->gridSelectedCell(), 7);
    frame(*view);
    EXPECT_EQ(view->directQueue().count(), 1);
    EXPECT_EQ(view->nineUpQueue().count(), 1);  // forced once
    frame(*view);
    EXPECT_EQ(view->nineUpQueue().count(), 1);

    auto grid = make();
    grid->toggleEffectsMode();
    loop.advanceBy(0.25);
    EXPECT_EQ(grid->currentEffect(), "Normal");
    EXPECT_EQ(grid->gridSelectedCell(), 4);
    frame(*grid);
    EXPECT_TRUE(grid->createRenderedPixelBufferWithBuffer(*testChart()));
    EXPECT_EQ(make("No Such Effect")->currentEffect(), "Normal");
}

TEST_F(FNEffectsViewTest, TwoFreezesNeedTwoThawsAndTheFlipThaws) {
    auto view = make();
    frame(*view);
    view->disableUpdate();
    view->disableUpdate();
    EXPECT_TRUE(view->hasSnapshot());
    view->enableUpdate();
    EXPECT_TRUE(view->hasSnapshot());
    view->enableUpdate();
    EXPECT_FALSE(view->hasSnapshot());
    view->enableUpdate();  // below zero: nothing
    EXPECT_EQ(view->freezeCount(), 0);

    view->flipAppearance(true);  // no snapshot: nothing
    EXPECT_EQ(view->flipCount(), 0);
    view->disableUpdate();
    view->flipAppearance(true);
    EXPECT_EQ(view->flipAnimationKey(), "Flip Animation");
    EXPECT_EQ(view->flipDirection(), "fromRight");
    loop.advanceBy(0.39);
    EXPECT_TRUE(view->hasSnapshot());
    loop.advanceBy(0.02);
    EXPECT_FALSE(view->hasSnapshot());
}

TEST_F(FNEffectsViewTest, ASingleTapMovesThePointOverHalfASecond) {
    auto view = single("Twirl");
    view->tapAt({192, 256});  // a quarter of the 768 x 1024 render size
    EXPECT_TRUE(view->isAnimating());
    loop.advanceBy(0.25);
    frame(*view);
    Point mid = point(*view);
    EXPECT_GT(mid.x, 0.25);
    EXPECT_LT(mid.x, 0.5);
    EXPECT_GT(mid.y, 0.25);
    EXPECT_LT(mid.y, 0.5);
    loop.advanceBy(0.25);
    EXPECT_FALSE(view->isAnimating());
    frame(*view);
    EXPECT_DOUBLE_EQ(point(*view).x, 0.25);
    EXPECT_DOUBLE_EQ(point(*view).y, 0.25);
    view->tapAt({700, 700}, false);  // not ended: nothing
    EXPECT_DOUBLE_EQ(point(*view).x, 0.25);
}

TEST_F(FNEffectsViewTest, PansPassTheCountAndTwoPointsAndDoubleTapsReset) {
    auto grid = make();
    grid->panWith({{10, 10}}, {}, ui::GestureState::Began);  // not recognised in grid mode
    EXPECT_EQ(grid->filterAt(7)->point("inputPoint"), (EffectPoint{0.5, 0.5}));

    auto view = single("Twirl");
    view->panWith({{384, 0}, {384, 384}, {0, 1000}}, {5, 0}, ui::GestureState::Began);
    EXPECT_DOUBLE_EQ(view->currentFilter()->number("inputRadius"), 0.25);  // half of the first two's distance
    view->panWith({{100, 100}}, {}, ui::GestureState::Ended);                 // ended: nothing
    EXPECT_EQ(view->currentFilter()->point("inputPoint"), (EffectPoint{0.5, 0.5}));
    view->panWith({{192, 512}}, {}, ui::GestureState::Changed);
    EXPECT_EQ(view->currentFilter()->point("inputPoint"), (EffectPoint{0.25, 0.5}));

    view->resetCurrentEffect();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_TRUE(view->currentFilter()->point("inputPoint") == (EffectPoint{0.5, 0.5}));  // the model at once
    loop.advanceBy(0.25);
    frame(*view);
    EXPECT_GT(view->currentFilter()->number("inputRadius"), 0.25);  // on the way back to 0.45
    EXPECT_LT(view->currentFilter()->number("inputRadius"), 0.45);
    loop.advanceBy(0.25);
    frame(*view);
    EXPECT_DOUBLE_EQ(view->currentFilter()->number("inputRadius"), 0.45);
}

TEST_F(FNEffectsViewTest, OrientationTurnsTakeTheShortOrMirroredWay) {
    struct Case {
        bool mirrored;
        int from, to;
        double start, end;
    };
    for (auto [mirrored, from, to, start, end] :
         {Case{false, 3, 4, 0, kPi}, Case{true, 3, 4, kPi, 0}, Case{false, 1, 2, kPi / 2, 3 * kPi / 2},
          Case{true, 1, 2, kPi / 2, -kPi / 2}}) {
        auto view = make();
        view->setMirrorFilterRendering(mirrored);
        view->setOrientation(from, 0);
        auto* mirror = view->filterAt(1);
        EXPECT_FLOAT_EQ(float(mirror->number("inputOrientation")), float(start));
        view->setOrientation(to, 0.4);
        loop.advanceBy(0.2);
        frame(*view);
        double mid = mirror->number("inputOrientation");
        EXPECT_GT(mid, std::min(start, end) + 0.1) << from << to << mirrored;
        EXPECT_LT(mid, std::max(start, end) - 0.1) << from << to << mirrored;
        EXPECT_TRUE(view->labelIsAnimating(0));
        loop.advanceBy(0.21);
        EXPECT_FLOAT_EQ(float(mirror->number("inputOrientation")), float(end)) << from << to << mirrored;
        EXPECT_FLOAT_EQ(float(view->filterAt(3)->number("inputOrientation")), float(end));
    }
    auto view = make();
    view->setOrientation(1, 0.4);  // already current: nothing, not even the labels
    EXPECT_FALSE(view->labelIsAnimating(0));
}

TEST_F(FNEffectsViewTest, ACameraSwitchMirrorsEveryAngle) {
    auto view = make();
    view->setOrientation(3, 0);
    view->filterAt(3)->setValue("inputOrientation", 0.3);
    view->disableUpdate();
    view->flipAppearance(true);
    EXPECT_DOUBLE_EQ(view->filterAt(1)->number("inputOrientation"), kPi);
    EXPECT_DOUBLE_EQ(view->filterAt(3)->number("inputOrientation"), kPi - 0.3);
    view->resetAllEffects();
    EXPECT_DOUBLE_EQ(view->filterAt(3)->number("inputOrientation"), 0);  // honours the orientation
}

TEST_F(FNEffectsViewTest, StillsGoThroughTheChosenEffectAndNoneInTheGrid) {
    auto chart = testChart();
    auto grid = make();
    frame(*grid);
    EXPECT_FALSE(grid->createRenderedPixelBufferWithBuffer(*chart));
    EffectsContext context(EffectsContext::Priority::Low);
    for (const char* name : FNEffectsView::effectNames()) {
        auto view = single(name);
        view->setMirrorFilterRendering(true);
        auto still = view->createRenderedPixelBufferWithBuffer(*chart);
        ASSERT_TRUE(still) << name;
        auto expected = context.renderToNewBuffer(*EffectFilter::make(name), *chart, true);
        ASSERT_EQ(still->width(), chart->width());
        EXPECT_EQ(std::memcmp(still->baseAddress(), expected->baseAddress(), expected->dataSize()), 0) << name;
    }
}

TEST_F(FNEffectsViewTest, BadFramesAndZeroSizesRenderNothing) {
    auto view = make();
    auto storage = std::make_shared<std::vector<std::uint8_t>>(64 * 42);
    frame(*view, *PixelBuffer::wrap(10, 64, 42, storage->data(), storage->size(), storage));  // odd stride
    frame(*view, *PixelBuffer::make(16, 16, PixelFormat::NV12FullRange));
    EXPECT_EQ(view->renderedFrameCount(), 0);
    frame(*view, *PixelBuffer::make(100, 30));  // another size: scaled into the queue's
    EXPECT_EQ(view->nineUpQueue().latest()->width(), 768);

    LogCapture logs;
    CaptureDevice::setFormats(1, {{1280, 720}});
    CaptureDevice::setFormats(0, {{1280, 720}});
    auto zero = make("Twirl");
    EXPECT_TRUE(logs.containsSubstring("*** There was an error in creating the smaller pixel buffer pool"));
    EXPECT_TRUE(logs.containsSubstring("*** There was an error in creating the large pixel buffer pool"));
    frame(*zero);
    EXPECT_EQ(zero->directQueue().count(), 0);
    EXPECT_EQ(zero->nineUpQueue().count(), 0);
    EXPECT_FALSE(zero->createRenderedPixelBufferWithBuffer(*PixelBuffer::make(8, 8, PixelFormat::NV12FullRange).value()));
}

TEST_F(FNEffectsViewTest, PicturesOfEachEffectBesideItsGStreamerElementAndTheScreens) {
    const std::map<std::string, std::string> references{
        {"Thermal", "coloreffects preset=heat"}, {"Mirror", "mirror"}, {"X-Ray", "coloreffects preset=xray"},
        {"Kaleidoscope", "kaleidoscope"}, {"Normal", "videoflip video-direction=horiz"}, {"Light Tunnel", "tunnel"},
        {"Squeeze", "pinch"}, {"Twirl", "twirl"}, {"Stretch", "stretch"}};
    auto chart = testChart();
    EffectsContext context;
    for (const char* name : FNEffectsView::effectNames()) {
        auto picture = context.renderToNewBuffer(*EffectFilter::make(name), *chart, false);
        ASSERT_TRUE(picture) << name;
        writePNG(*picture, "effect-" + slug(name));
        EXPECT_TRUE(gstReference(references.at(name), snapshotFolder() + "/gst-" + slug(name) + ".png")) << name;
    }
    std::string folder = snapshotFolder();
    auto grid = make();
    frame(*grid);
    EXPECT_TRUE(ui::Snapshot::writePNG(*grid, folder + "/grid.png"));
    grid->setOrientation(3, 0);
    loop.advanceBy(0.01);
    frame(*grid);
    EXPECT_TRUE(ui::Snapshot::writePNG(*grid, folder + "/grid-landscape.png"));
    auto twirl = single("Twirl");
    EXPECT_TRUE(ui::Snapshot::writePNG(*twirl, folder + "/single-twirl.png"));
    auto frozen = make();
    frame(*frozen);
    frozen->disableUpdate();
    frozen->flipAppearance(true);
    loop.advanceBy(0.1);
    EXPECT_TRUE(ui::Snapshot::writePNG(*frozen, folder + "/switch-freeze.png"));
}

TEST_F(FNEffectsViewTest, StillsInTheLibraryShowTheChosenEffectAndTheGridSavesNone) {
    VornRoot::setPath((root / "vorn").string());
    PhotoLibrary::resetSharedPhotoLibrary();
    auto library = PhotoLibrary::sharedPhotoLibrary();
    auto settle = [&] {
        DispatchQueue::global().drain();
        loop.runUntilIdle();
        library->drain();
        loop.runUntilIdle();
    };
    auto chart = testChart();
    Data photo = *JPEGCodec::encode(*chart);
    auto decodedChart = *JPEGCodec::decode(photo);
    auto saved = [&] { return library->fetchAssets({*Predicate::make("savedAssetType = %d", {Value(1)})}); };
    auto take = [&](const std::shared_ptr<FNEffectsView>& view) {
        auto processor = std::make_shared<FNStillProcessor>(view, AssetsSaver::sharedAssetsSaver(), [] { return true; },
                                                            [](bool) {});
        auto result = std::make_shared<StillImageResult>();
        result->photoFileData = photo;
        result->metadata = {{"PixelWidth", Value(chart->width())}};
        processor->stillImageRequest(FNStillProcessor::makeRequest({}, *MotionController::make(), {0}), result);
        settle();
    };
    take(make());  // the grid: none
    EXPECT_EQ(saved()->count(), 0u);
    EffectsContext context(EffectsContext::Priority::Low);
    std::size_t count = 0;
    for (const char* name : FNEffectsView::effectNames()) {
        auto view = single(name);
        take(view);
        auto assets = saved();
        ASSERT_EQ(assets->count(), ++count) << name;
        std::shared_ptr<const PhotoAsset> newest;
        for (std::size_t i = 0; i < assets->count(); ++i)
            if (!newest || assets->objectAtIndex(i)->creationDate() >= newest->creationDate()) newest = assets->objectAtIndex(i);
        auto stored = *JPEGCodec::decode(*readFile(library->originalPath(*newest)));
        auto expected = context.renderToNewBuffer(*EffectFilter::make(name), *decodedChart, false);
        ASSERT_EQ(stored->width(), expected->width()) << name;
        double difference = 0;
        for (int y = 0; y < stored->height(); y += 4)
            for (int x = 0; x < stored->width(); x += 4)
                for (int c = 0; c < 3; ++c)
                    difference += std::abs(int(stored->baseAddress()[y * stored->bytesPerRow() + 4 * x + c]) -
                                           int(expected->baseAddress()[y * expected->bytesPerRow() + 4 * x + c]));
        difference /= (stored->height() / 4.0) * (stored->width() / 4.0) * 3;
        EXPECT_LT(difference, 6) << name;  // the effect, up to JPEG's loss
    }
    PhotoLibrary::resetSharedPhotoLibrary();
    VornRoot::setPath("");
}
