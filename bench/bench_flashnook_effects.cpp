// Flashnook's effects on the CPU against GStreamer's elements of the same kind
// (gst-plugins-bad's geometrictransform and coloreffects; videoflip for the
// mirrored copy): the same BGRA frame at 960 x 1280 and at the grid's cell
// size, one filter per run, both sides on one thread; then the whole grid
// (ours: all nine into the mosaic on all workers) against the nine elements in
// turn at cell size.
#include "BenchSummary.h"

#include "Media/EffectsContext.h"
#include "Media/GStreamer.h"

#include "Log/Log.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstring>
#include <memory>

using namespace vorn;

namespace {

struct Pairing {
    const char* effect;
    const char* element;  // fixed text
};
const Pairing kPairings[] = {{"Thermal", "coloreffects preset=heat"}, {"Mirror", "mirror"},
                             {"X-Ray", "coloreffects preset=xray"},   {"Kaleidoscope", "kaleidoscope"},
                             {"Normal", "videoflip video-direction=horiz"}, {"Light Tunnel", "tunnel"},
                             {"Squeeze", "pinch"},                    {"Twirl", "twirl"},
                             {"Stretch", "stretch"}};

constexpr int kCellWidth = 512, kCellHeight = 682;  // a third of the 1536 x 2048 mosaic

std::shared_ptr<PixelBuffer> frame(int w, int h) {
    auto buffer = *PixelBuffer::make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = buffer->baseAddress() + y * buffer->bytesPerRow() + 4 * x;
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            p[2] = std::uint8_t(((x / 32 + y / 32) % 2) * 200);
            p[3] = 255;
        }
    return buffer;
}

// appsrc ! element ! appsink, fed one frame at a time.
struct Reference {
    GstElement* pipeline = nullptr;
    GstAppSrc* src = nullptr;
    GstAppSink* sink = nullptr;

    Reference(const char* element, int w, int h) {
        if (!ensureGStreamer()) return;
        std::string caps = "video/x-raw,format=BGRx,width=" + std::to_string(w) + ",height=" + std::to_string(h) +
                           ",framerate=30/1";
        std::string description = "appsrc name=src format=time caps=" + caps + " ! " + element +
                                  " ! appsink name=sink sync=false max-buffers=1";
        pipeline = gst_parse_launch(description.c_str(), nullptr);
        if (!pipeline) return;
        src = GST_APP_SRC(gst_bin_get_by_name(GST_BIN(pipeline), "src"));
        sink = GST_APP_SINK(gst_bin_get_by_name(GST_BIN(pipeline), "sink"));
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
    }
    ~Reference() {
        if (!pipeline) return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(src);
        gst_object_unref(sink);
        gst_object_unref(pipeline);
    }
    bool run(const PixelBuffer& frame) {
        if (!pipeline) return false;
        GstBuffer* buffer = gst_buffer_new_memdup(frame.baseAddress(), frame.dataSize());
        if (gst_app_src_push_buffer(src, buffer) != GST_FLOW_OK) return false;
        GstSample* sample = gst_app_sink_try_pull_sample(sink, 5 * GST_SECOND);
        if (!sample) return false;
        gst_sample_unref(sample);
        return true;
    }
};

std::shared_ptr<PixelBuffer> tightFrame(int w, int h) {
    // GStreamer's BGRx rows are 4 x width: give both sides the same tight frame.
    auto storage = std::make_shared<std::vector<std::uint8_t>>(std::size_t(w) * h * 4);
    auto source = frame(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(storage->data() + std::size_t(y) * w * 4, source->baseAddress() + y * source->bytesPerRow(),
                    std::size_t(w) * 4);
    return *PixelBuffer::wrap(w, h, std::size_t(w) * 4, storage->data(), storage->size(), storage);
}

void BM_Ours(benchmark::State& state, const char* effect, int w, int h) {
    auto input = tightFrame(w, h);
    auto output = *PixelBuffer::make(w, h);
    auto filter = EffectFilter::make(effect);
    EffectsContext context(EffectsContext::Priority::Low);  // one thread
    for (auto _ : state) {
        context.renderInto(*filter, *input, *output, 0, 0, w, h, std::string(effect) == "Normal");
        benchmark::DoNotOptimize(output->baseAddress());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Reference(benchmark::State& state, const char* element, int w, int h) {
    auto input = tightFrame(w, h);
    Reference reference(element, w, h);
    for (auto _ : state)
        if (!reference.run(*input)) return state.SkipWithError("the element did not run");
    state.SetItemsProcessed(state.iterations());
}

void BM_GridOurs(benchmark::State& state) {
    auto input = tightFrame(kCellWidth, kCellHeight);
    auto pool = *PixelBufferPool::make(1536, 2048, 3);
    EffectsContext context;
    context.setPools(nullptr, pool);
    ImageQueue queue(1536, 2048, 4);
    std::vector<std::unique_ptr<EffectFilter>> owned;
    std::vector<const EffectFilter*> filters;
    for (const char* name : EffectFilter::filterNames()) {
        owned.push_back(EffectFilter::make(name));
        filters.push_back(owned.back().get());
    }
    for (auto _ : state) context.renderMosaic(filters, *input, queue, false);
    state.counters["threads"] = context.workerCount();
    state.SetItemsProcessed(state.iterations());
}

void BM_GridReference(benchmark::State& state) {
    auto input = tightFrame(kCellWidth, kCellHeight);
    std::vector<std::unique_ptr<Reference>> references;
    for (const auto& p : kPairings) references.push_back(std::make_unique<Reference>(p.element, kCellWidth, kCellHeight));
    for (auto _ : state)
        for (auto& r : references)
            if (!r->run(*input)) return state.SkipWithError("an element did not run");
    state.SetItemsProcessed(state.iterations());
}

std::string benchName(const char* side, const char* effect, const char* size) {
    std::string name = std::string("BM_") + side + "/" + effect + "/" + size;
    for (auto& c : name)
        if (c == ' ') c = '_';
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);
    std::vector<vorn::bench::Comparison> comparisons;
    struct Size {
        const char* name;
        int w, h;
    };
    for (auto size : {Size{"960x1280", 960, 1280}, Size{"cell", kCellWidth, kCellHeight}})
        for (const auto& p : kPairings) {
            auto ours = benchName("Ours", p.effect, size.name), reference = benchName("Reference", p.effect, size.name);
            benchmark::RegisterBenchmark(ours.c_str(), BM_Ours, p.effect, size.w, size.h)->UseRealTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(reference.c_str(), BM_Reference, p.element, size.w, size.h)->UseRealTime()->Unit(benchmark::kMillisecond);
            comparisons.push_back({std::string("flashnook ") + p.effect + " " + size.name + " vs " + p.element,
                                   ours + "/real_time", reference + "/real_time", Metric::ItemsPerSecond, {}, "frames/s"});
        }
    benchmark::RegisterBenchmark("BM_GridOurs", BM_GridOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GridReference", BM_GridReference)->UseRealTime()->Unit(benchmark::kMillisecond);
    comparisons.push_back({"flashnook grid (nine effects, all threads) vs the nine elements in turn",
                           "BM_GridOurs/real_time", "BM_GridReference/real_time", Metric::ItemsPerSecond, {}, "frames/s"});
    return vorn::bench::runAndSummarize(argc, argv, comparisons);
}
