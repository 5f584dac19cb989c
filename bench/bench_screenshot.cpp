// Screenshots and the resource cache's hits. One frame of the simulated
// 2048x1536 display captured, scaled to fit 400x300 or 1920x1080 and coded as
// PNG the way the screenshot service does (area averaging, fast compression),
// in frames/s, against the same frame scaled by nearest pixel and coded at
// libpng's default compression (the plain way). A cache hit among 200 stored
// resources (the keyed store over the file cache, by SHA-1 key), against
// reading the same file straight from disk.
#include "ScreenCapture.h"
#include "ScreenshotImage.h"

#include "PUPDeckhallFileCacheBackedKeyedDataStore.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"

#include "BenchSummary.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace vorn::screenshot;

ScreenshotImage nearest(const ScreenshotImage& image, std::uint32_t maxW, std::uint32_t maxH) {
    auto [w, h] = fittedSize(image.width, image.height, maxW, maxH);
    ScreenshotImage out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            auto sx = std::size_t(x) * image.width / w, sy = std::size_t(y) * image.height / h;
            std::memcpy(&out.rgb[(std::size_t(y) * w + x) * 3], &image.rgb[(sy * image.width + sx) * 3], 3);
        }
    return out;
}

void BM_ServiceFrame(benchmark::State& state) {
    std::uint64_t frame = 0;
    for (auto _ : state) {
        auto image = ScreenCapture::testPattern(2048, 1536, ++frame);
        auto png = encodePNG(scaledToFit(image, std::uint32_t(state.range(0)), std::uint32_t(state.range(1))));
        benchmark::DoNotOptimize(png);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServiceFrame)->Args({400, 300})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_PlainFrame(benchmark::State& state) {
    std::uint64_t frame = 0;
    for (auto _ : state) {
        auto image = ScreenCapture::testPattern(2048, 1536, ++frame);
        auto png = encodePNG(nearest(image, std::uint32_t(state.range(0)), std::uint32_t(state.range(1))), 6);
        benchmark::DoNotOptimize(png);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainFrame)->Args({400, 300})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

struct CacheFolder {
    std::string root;
    std::shared_ptr<PUPDeckhallFileCacheBackedKeyedDataStore> store;
    CacheFolder() {
        char pattern[] = "/tmp/bench-cache-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        store = PUPDeckhallFileCacheBackedKeyedDataStore::make(root + "/Resources", 104857600, 200);
        for (int i = 0; i < 200; ++i) (void)store->setData(vorn::Data(20 * 1024, std::uint8_t(i)), ovk_sha1Hash("https://photos.example/" + std::to_string(i)));
    }
    ~CacheFolder() { std::filesystem::remove_all(root); }
};

void BM_CacheHit(benchmark::State& state) {
    CacheFolder folder;
    int i = 0;
    for (auto _ : state) {
        auto data = folder.store->dataForKey(ovk_sha1Hash("https://photos.example/" + std::to_string(i++ % 200)));
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheHit);

void BM_PlainFileRead(benchmark::State& state) {
    CacheFolder folder;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.root + "/Resources"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::size_t i = 0;
    for (auto _ : state) {
        auto data = vorn::readFile(files[i++ % files.size()]);
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainFileRead);

}  // namespace

int main(int argc, char** argv) {
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Error);
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"screenshot frame 400x300", "BM_ServiceFrame/400/300", "BM_PlainFrame/400/300", vorn::bench::Metric::ItemsPerSecond},
         {"screenshot frame 1920x1080", "BM_ServiceFrame/1920/1080", "BM_PlainFrame/1920/1080", vorn::bench::Metric::ItemsPerSecond},
         {"resource cache hit of 200", "BM_CacheHit", "BM_PlainFileRead", vorn::bench::Metric::ItemsPerSecond}});
}
