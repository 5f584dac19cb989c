#include "Media/CaptureController.h"
#include "Media/CaptureDevice.h"
#include "Media/GStreamer.h"
#include "Media/JPEGCodec.h"
#include "Media/MediaError.h"
#include "Media/MotionController.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Log/Log.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

// Records everything the controller reports; holds preview buffers when asked.
struct Recorder : CapturePreviewSampleBufferDelegate, CaptureControllerRunningDelegate,
                  CaptureControllerConfigurationDelegate, StillImageRequestDelegate {
    std::atomic<int> frames{0};
    std::atomic<int> drops{0};
    std::atomic<bool> holdFrames{false};
    std::mutex mutex;
    std::vector<std::shared_ptr<SampleBuffer>> held;
    std::vector<std::shared_ptr<StillImageResult>> stills;
    int starts = 0, stops = 0;  // main thread
    std::vector<int> switchedTo;
    int lastWidth = 0;

    void effectsPreviewVideoDataOutputDidOutputSampleBuffer(const std::shared_ptr<SampleBuffer>& b) override {
        ++frames;
        std::lock_guard lock(mutex);
        lastWidth = b->imageBuffer()->width();
        if (holdFrames) held.push_back(b);
    }
    void effectsPreviewVideoDataOutputDidDropSampleBuffer(const std::shared_ptr<SampleBuffer>&) override { ++drops; }
    void captureControllerDidStartRunning(CaptureController&) override { ++starts; }
    void captureControllerDidStopRunning(CaptureController&) override { ++stops; }
    void captureController(CaptureController&, const CaptureGraphConfiguration& c, const CaptureGraphConfiguration&,
                           int) override {
        switchedTo.push_back(c.device);
    }
    void stillImageRequest(const std::shared_ptr<StillImageRequest>&, const std::shared_ptr<StillImageResult>& r) override {
        std::lock_guard lock(mutex);
        stills.push_back(r);
    }
    std::size_t stillCount() {
        std::lock_guard lock(mutex);
        return stills.size();
    }
};

struct CaptureControllerTest : ::testing::Test {
    TestRunLoop loop;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<CaptureController> capture;
    fs::path folder;

    void SetUp() override {
        ASSERT_TRUE(ensureGStreamer());
        CaptureDevice::resetToDefaults();
        folder = fs::temp_directory_path() / ("media-test-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override {
        if (capture) capture->invalidate();
        CaptureDevice::resetToDefaults();
        fs::remove_all(folder);
    }

    void make(int device = 1) {
        capture = CaptureController::make({"com.quorvin.test", device}, MotionController::make());
        capture->setPreviewSampleBufferDelegate(recorder);
        capture->setRunningDelegate(recorder);
        capture->setConfigurationDelegate(recorder);
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 30) { return loop.runUntil(done, seconds); }

    // A short MJPEG clip made with GStreamer itself.
    fs::path makeClip(const char* name, int frames) {
        fs::path path = folder / name;
        std::string description = "videotestsrc num-buffers=" + std::to_string(frames) +
                                  " ! video/x-raw,width=320,height=240,framerate=30/1 ! jpegenc ! avimux ! filesink name=out";
        GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
        EXPECT_NE(pipeline, nullptr);
        GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        g_object_set(out, "location", path.c_str(), nullptr);
        gst_object_unref(out);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* done = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        EXPECT_NE(done, nullptr);
        if (done) {
            EXPECT_EQ(GST_MESSAGE_TYPE(done), GST_MESSAGE_EOS);
            gst_message_unref(done);
        }
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        return path;
    }
};

}  // namespace

TEST_F(CaptureControllerTest, SyntheticSourceStreamsAndReportsRunning) {
    make();
    capture->startRunning();
    ASSERT_TRUE(waitFor([&] { return recorder->frames >= 3 && recorder->starts == 1; }));
    EXPECT_TRUE(capture->isRunning());
    EXPECT_EQ(recorder->lastWidth, 640);
    capture->stopRunning();
    ASSERT_TRUE(waitFor([&] { return recorder->stops == 1; }));
    EXPECT_FALSE(capture->isRunning());
    EXPECT_FALSE(capture->isCaptureAvailable());
}

TEST_F(CaptureControllerTest, HeldFramesMakeTheHandOffDropNewOnes) {
    make();
    recorder->holdFrames = true;
    capture->startRunning();
    ASSERT_TRUE(waitFor([&] { return recorder->drops >= 3; }));
    EXPECT_EQ(recorder->frames, 2);
    {
        std::lock_guard lock(recorder->mutex);
        recorder->holdFrames = false;
        recorder->held.clear();  // both slots free again
    }
    ASSERT_TRUE(waitFor([&] { return recorder->frames >= 4; }));
}

TEST_F(CaptureControllerTest, StillsAreFullSizeJPEGsAndAtMostFiveAreHeld) {
    make();
    auto stopped = std::make_shared<StillImageRequest>();
    auto refused = capture->captureStillImage(stopped);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, int(MediaErrorCode::SessionNotRunning));

    capture->startRunning();
    ASSERT_TRUE(waitFor([&] { return recorder->starts == 1; }));
    for (int i = 0; i < 5; ++i) {
        auto request = std::make_shared<StillImageRequest>();
        request->delegate = recorder;
        EXPECT_FALSE(capture->captureStillImage(request)) << i;
    }
    auto sixth = capture->captureStillImage(std::make_shared<StillImageRequest>());
    ASSERT_TRUE(sixth);
    EXPECT_EQ(sixth->code, int(MediaErrorCode::TooManyStillsHeld));
    EXPECT_FALSE(capture->isCaptureAvailable());

    ASSERT_TRUE(waitFor([&] { return recorder->stillCount() == 5; }));
    auto decoded = JPEGCodec::decode(recorder->stills[0]->photoFileData);
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)->width(), 640);
    EXPECT_EQ(recorder->stills[0]->metadata.integer("PixelHeight"), 480);
    EXPECT_FALSE(capture->isCaptureAvailable());  // the results are still held
    {
        std::lock_guard lock(recorder->mutex);
        recorder->stills.pop_back();
    }
    EXPECT_TRUE(capture->isCaptureAvailable());
    EXPECT_EQ(capture->heldStillResultCount(), 4);
}

TEST_F(CaptureControllerTest, SwitchChangesTheDeviceAndReportsIt) {
    CaptureSource small;
    small.pattern = "ball";
    small.width = 320;
    small.height = 240;
    CaptureDevice::setSource(0, small);
    make(1);
    capture->startRunning();
    ASSERT_TRUE(waitFor([&] { return recorder->frames >= 1; }));
    capture->changeToGraphConfiguration({0}, 0, 7);
    ASSERT_TRUE(waitFor([&] { return recorder->switchedTo.size() == 1; }));
    EXPECT_EQ(recorder->switchedTo[0], 0);
    EXPECT_EQ(capture->currentGraphConfiguration().device, 0);
    int before = recorder->frames;
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(recorder->mutex);
        return recorder->frames > before && recorder->lastWidth == 320;
    }));
    capture->changeToGraphConfiguration({42}, 0, 8);  // no such camera: stays on 0
    ASSERT_TRUE(waitFor([&] { return recorder->switchedTo.size() == 2; }));
    EXPECT_EQ(recorder->switchedTo[1], 0);
    EXPECT_EQ(recorder->stops, 0);  // a switch is no stop
}

TEST_F(CaptureControllerTest, FileClipAndStillImageAreSources) {
    auto clip = makeClip("clip.avi", 10);
    CaptureDevice::setSource(1, *CaptureSource::parse("file:" + clip.string()));
    make();
    capture->startRunning();
    ASSERT_TRUE(waitFor([&] { return recorder->frames >= 15; }));  // loops past its ten frames
    EXPECT_EQ(recorder->lastWidth, 320);
    capture->invalidate();

    auto jpeg = *JPEGCodec::encode(**PixelBuffer::make(200, 100));
    auto still = folder / "still.jpg";
    ASSERT_TRUE(writeFileAtomically(still.string(), jpeg));
    CaptureDevice::setSource(1, *CaptureSource::parse("file:" + still.string()));
    recorder = std::make_shared<Recorder>();
    make();
    capture->startRunning();
    ASSERT_TRUE(waitFor([&] { return recorder->frames >= 3; }));
    EXPECT_EQ(recorder->lastWidth, 200);
}

TEST_F(CaptureControllerTest, BadFilesAreLoggedAndTheSessionStops) {
    LogCapture logs;
    auto clip = makeClip("clip.avi", 10);
    auto truncated = folder / "truncated.avi";
    {
        auto bytes = *readFile(clip.string());
        bytes.resize(600);
        ASSERT_TRUE(writeFileAtomically(truncated.string(), bytes));
    }
    auto corrupt = folder / "corrupt.jpg";
    ASSERT_TRUE(writeFileAtomically(corrupt.string(), Data(5000, 0x5A)));
    for (auto path : {folder / "missing.avi", truncated, corrupt}) {
        CaptureDevice::setSource(1, *CaptureSource::parse("file:" + path.string()));
        recorder = std::make_shared<Recorder>();
        make();
        capture->startRunning();
        ASSERT_TRUE(waitFor([&] {
            auto records = logs.records();
            return std::any_of(records.begin(), records.end(), [&](const auto& r) {
                return r.message.find("Capture source file:" + path.string() + " failed") != std::string::npos;
            });
        })) << path;
        ASSERT_TRUE(waitFor([&] { return !capture->isRunning() && recorder->starts == recorder->stops; })) << path;
        capture->invalidate();
    }
}

TEST_F(CaptureControllerTest, BufferThatDoesNotMatchItsCapsIsDropped) {
    make();
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRA,width=64,height=64,framerate=30/1");
    struct Case {
        const char* name;
        gsize size;
    } cases[] = {{"shorter than stride times height", 64 * 4 * 63}, {"longer than its caps", 64 * 4 * 65}};
    for (auto& c : cases) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, c.size, nullptr);
        GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
        gst_buffer_unref(buffer);
        int drops = recorder->drops;
        capture->handleSample(sample);
        capture->drain();
        EXPECT_EQ(recorder->drops, drops + 1) << c.name;
        EXPECT_EQ(recorder->frames, 0) << c.name;
    }
    GstBuffer* good = gst_buffer_new_allocate(nullptr, 64 * 4 * 64, nullptr);
    capture->handleSample(gst_sample_new(good, caps, nullptr, nullptr));
    gst_buffer_unref(good);
    capture->drain();
    EXPECT_EQ(recorder->frames, 1);
    gst_caps_unref(caps);
}

TEST_F(CaptureControllerTest, V4L2CameraWhenOneExists) {
    if (!fs::exists("/dev/video0")) GTEST_SKIP() << "no V4L2 device on this machine";
    CaptureDevice::setSource(1, *CaptureSource::parse("v4l2:/dev/video0"));
    EXPECT_FALSE(CaptureDevice::deviceWithNumber(1)->formats.empty());
    make();
    capture->startRunning();
    EXPECT_TRUE(waitFor([&] { return recorder->frames >= 1 || recorder->stops == 1; }));
}

TEST(CaptureSource, ParsesEachKindAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        const char* description;
    } cases[] = {
        {"test", true, "test:smpte"},        {"test:ball", true, "test:ball"},    {"test:18", true, "test:ball"},
        {"test:ball ! filesink", false, ""}, {"file:/tmp/a b.mkv", true, "file:/tmp/a b.mkv"},
        {"file:", false, ""},                {"v4l2:/dev/video2", true, "v4l2:/dev/video2"},
        {"v4l2:/etc/passwd", false, ""},     {"rtsp://x", false, ""},
    };
    for (auto& c : cases) {
        auto source = CaptureSource::parse(c.text);
        EXPECT_EQ(bool(source), c.ok) << c.text;
        if (source) { EXPECT_EQ(source->description(), c.description); }
    }
}

TEST(CaptureDevice, PositionsAndFormats) {
    CaptureDevice::resetToDefaults();
    for (int n : {1, 8, 9}) EXPECT_EQ(CaptureDevice::positionForDeviceNumber(n), CaptureDevicePosition::Front) << n;
    for (int n : {0, 2, 7}) EXPECT_EQ(CaptureDevice::positionForDeviceNumber(n), CaptureDevicePosition::Back) << n;
    EXPECT_EQ(CaptureDevice::defaultDeviceWithPosition(CaptureDevicePosition::Back)->number, 0);
    CaptureDevice::setFormats(1, {{1280, 960}, {1920, 1080}});
    auto front = CaptureDevice::deviceWithNumber(1);
    ASSERT_EQ(front->formats.size(), 2u);
    EXPECT_EQ(front->formats[0].pixelFormat, "420f");
    EXPECT_FALSE(CaptureDevice::deviceWithNumber(5));
    CaptureDevice::resetToDefaults();
}
