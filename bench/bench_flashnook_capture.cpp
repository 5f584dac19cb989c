// Flashnook's hot paths: the still path (decode, encode, thumbnail) against
// libturbojpeg's own decode and encode of the same JPEG, and preview frames
// through the capture controller's hand-off against the same pipeline into
// fakesink.
#include "BenchSummary.h"

#include "Media/CaptureController.h"
#include "Media/GStreamer.h"
#include "Media/JPEGCodec.h"
#include "Media/MotionController.h"
#include "Media/ThumbnailGenerator.h"

#include "Log/Log.h"

#include <gst/gst.h>
#include <turbojpeg.h>

#include <condition_variable>
#include <mutex>

using namespace vorn;

namespace {

constexpr int kFramesPerRun = 120;

const Data& stillJPEG() {
    static const Data jpeg = [] {
        auto buffer = *PixelBuffer::make(1280, 960);
        for (std::size_t i = 0; i < buffer->dataSize(); ++i) buffer->baseAddress()[i] = std::uint8_t(i * 7 / 5);
        return *JPEGCodec::encode(*buffer);
    }();
    return jpeg;
}

void BM_StillPathOurs(benchmark::State& state) {
    const Data& jpeg = stillJPEG();
    for (auto _ : state) {
        auto decoded = JPEGCodec::decode(jpeg);
        auto encoded = JPEGCodec::encode(**decoded);
        auto thumbnail = ThumbnailGenerator::make(**decoded, ImageOrientation::Right, 256);
        benchmark::DoNotOptimize(encoded->data());
        benchmark::DoNotOptimize(thumbnail->previewJPEG.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StillTurboJPEG(benchmark::State& state) {
    const Data& jpeg = stillJPEG();
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    std::vector<unsigned char> pixels(1280 * 960 * 4);
    for (auto _ : state) {
        tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), 1280, 1280 * 4, 960, TJPF_BGRA, 0);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, pixels.data(), 1280, 1280 * 4, 960, TJPF_BGRA, &out, &size, TJSAMP_420, JPEGCodec::kQuality,
                    TJFLAG_FASTDCT);
        benchmark::DoNotOptimize(out);
        tjFree(out);
    }
    tjDestroy(decoder);
    tjDestroy(encoder);
    state.SetItemsProcessed(state.iterations());
}

struct FrameCounter : CapturePreviewSampleBufferDelegate {
    std::mutex mutex;
    std::condition_variable cv;
    int frames = 0;
    void count() {
        std::lock_guard lock(mutex);
        ++frames;
        cv.notify_all();
    }
    void effectsPreviewVideoDataOutputDidOutputSampleBuffer(const std::shared_ptr<SampleBuffer>&) override { count(); }
    void effectsPreviewVideoDataOutputDidDropSampleBuffer(const std::shared_ptr<SampleBuffer>&) override { count(); }
    bool waitFor(int n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return frames >= n; });
    }
};

void BM_PreviewOurs(benchmark::State& state) {
    CaptureSource source;
    source.live = false;
    CaptureDevice::setSource(1, source);
    for (auto _ : state) {
        auto counter = std::make_shared<FrameCounter>();
        auto capture = CaptureController::make({"bench", 1}, MotionController::make());
        capture->setPreviewSampleBufferDelegate(counter);
        capture->startRunning();
        if (!counter->waitFor(kFramesPerRun)) state.SkipWithError("no frames");
        capture->invalidate();
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerRun);
}

void BM_PreviewFakesink(benchmark::State& state) {
    if (!ensureGStreamer()) return state.SkipWithError("no GStreamer");
    std::string description = "videotestsrc is-live=false num-buffers=" + std::to_string(kFramesPerRun) +
                              " ! video/x-raw,width=640,height=480,framerate=30/1 ! videoconvert ! "
                              "video/x-raw,format=BGRA ! fakesink sync=false";
    for (auto _ : state) {
        GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* done = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (done) gst_message_unref(done);
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerRun);
}

BENCHMARK(BM_StillPathOurs)->UseRealTime();
BENCHMARK(BM_StillTurboJPEG)->UseRealTime();
BENCHMARK(BM_PreviewOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewFakesink)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);  // one start line per run would drown the figures
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"flashnook still path", "BM_StillPathOurs/real_time", "BM_StillTurboJPEG/real_time", Metric::ItemsPerSecond, {},
          "stills/s"},
         {"flashnook preview", "BM_PreviewOurs/real_time", "BM_PreviewFakesink/real_time", Metric::ItemsPerSecond, {},
          "frames/s"}});
}
