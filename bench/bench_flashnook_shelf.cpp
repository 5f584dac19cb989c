// Flashnook's shelf: rebuilding the shelf's tiles for 40 and 400 photos (the
// fetch, one tile per photo with its thumbnail) against a bare loop that reads
// and decodes the same thumbnail files with libturbojpeg; and the change
// details of a library change for 1,000 photos against a bare SQLite query of
// the same rows.
#include "BenchSummary.h"

#include "FNController.h"

#include "Media/CaptureDevice.h"
#include "Media/JPEGCodec.h"
#include "Photos/ImageManager.h"
#include "Photos/PhotoLibrary.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "UI/Application.h"
#include "UI/Window.h"

#include <sqlite3.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <map>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

// One library per photo count, made once, in a temporary root.
struct Library {
    fs::path root;
    std::vector<std::string> thumbnails;
};

Library& libraryWith(int count) {
    static std::map<int, Library> libraries;
    auto& lib = libraries[count];
    if (!lib.root.empty()) return lib;
    lib.root = fs::temp_directory_path() / ("bench-flashnook-shelf-" + std::to_string(getpid()) + "-" + std::to_string(count));
    fs::remove_all(lib.root);
    VornRoot::setPath(lib.root.string());
    PhotoLibrary::resetSharedPhotoLibrary();
    auto library = PhotoLibrary::sharedPhotoLibrary();
    auto pixels = *PixelBuffer::make(192, 256);
    for (std::size_t i = 0; i < pixels->dataSize(); ++i) pixels->baseAddress()[i] = std::uint8_t(i * 13 / 7);
    Data thumb = *JPEGCodec::encode(*pixels);
    for (int i = 0; i < count; ++i) {
        NewPhotoRecord record;
        record.uuid = "bench-" + std::to_string(i);
        record.creationDate = Date::fromUnixTime(1798000000 + i);
        record.savedAssetType = 1;
        record.pixelWidth = 192;
        record.pixelHeight = 256;
        record.jpeg = thumb;
        record.thumbnailJPEG = thumb;
        library->performChanges([record](PhotoLibraryChangeRequest& r) { r.createAsset(record); }, {});
    }
    library->drain();
    auto all = library->fetchAssets({*Predicate::make("savedAssetType = %d", {Value(1)})});
    for (auto& asset : all->assets()) lib.thumbnails.push_back(library->thumbnailPath(*asset));
    return lib;
}

void useLibrary(const Library& lib) {
    VornRoot::setPath(lib.root.string());
    PhotoLibrary::resetSharedPhotoLibrary();
}

void BM_ShelfRebuildOurs(benchmark::State& state) {
    auto& lib = libraryWith(int(state.range(0)));
    useLibrary(lib);
    CaptureSource none;
    none.live = false;
    CaptureDevice::setSource(0, none);
    CaptureDevice::setSource(1, none);
    auto controller = FNController::make();
    auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 768, 1024));
    window->setRootViewController(controller);
    controller->view();
    for (auto _ : state) {
        controller->viewWillAppear(false);  // fetches and rebuilds every tile
        benchmark::DoNotOptimize(controller->tiles().data());
    }
    controller->viewWillDisappear(false);
    controller->effectsController()->cameraController()->invalidate();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ShelfThumbnailsTurboJPEG(benchmark::State& state) {
    auto& lib = libraryWith(int(state.range(0)));
    tjhandle decoder = tjInitDecompress();
    std::vector<unsigned char> pixels(192 * 256 * 4);
    for (auto _ : state) {
        for (const auto& path : lib.thumbnails) {
            auto data = readFile(path);
            if (!data) continue;
            tjDecompress2(decoder, data->data(), data->size(), pixels.data(), 192, 192 * 4, 256, TJPF_BGRA, 0);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    tjDestroy(decoder);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ChangeDetailsOurs(benchmark::State& state) {
    auto& lib = libraryWith(1000);
    useLibrary(lib);
    auto library = PhotoLibrary::sharedPhotoLibrary();
    auto before = *library->fetchAssets({*Predicate::make("savedAssetType = %d", {Value(1)})});
    PhotoLibraryChange change(library, {"bench-new"}, {}, {});
    for (auto _ : state) {
        auto details = change.changeDetailsForFetchResult(before);
        benchmark::DoNotOptimize(details);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_ChangeDetailsSQLite(benchmark::State& state) {
    auto& lib = libraryWith(1000);
    useLibrary(lib);
    std::string path = PhotoLibrary::sharedPhotoLibrary()->folder() + "/Photos.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT uuid, creationDate, savedAssetType, pixelWidth, pixelHeight, orientation, fileName FROM assets "
                       "WHERE savedAssetType = ? ORDER BY creationDate",
                       -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, 1);
        std::vector<std::string> uuids;
        while (sqlite3_step(stmt) == SQLITE_ROW) uuids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        benchmark::DoNotOptimize(uuids.data());
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * 1000);
}

BENCHMARK(BM_ShelfRebuildOurs)->Arg(40)->Arg(400)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShelfThumbnailsTurboJPEG)->Arg(40)->Arg(400)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeDetailsOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeDetailsSQLite)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Fault);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VORN_USER", "bench", 1);
    auto& app = vorn::ui::Application::initialize(argc, argv);
    (void)app;
    int status = vorn::bench::runAndSummarize(
        argc, argv,
        {{"flashnook shelf rebuild 40", "BM_ShelfRebuildOurs/40/real_time", "BM_ShelfThumbnailsTurboJPEG/40/real_time",
          Metric::ItemsPerSecond, {}, "tiles/s"},
         {"flashnook shelf rebuild 400", "BM_ShelfRebuildOurs/400/real_time", "BM_ShelfThumbnailsTurboJPEG/400/real_time",
          Metric::ItemsPerSecond, {}, "tiles/s"},
         {"flashnook change details 1000", "BM_ChangeDetailsOurs/real_time", "BM_ChangeDetailsSQLite/real_time",
          Metric::ItemsPerSecond, {}, "rows/s"}});
    for (int count : {40, 400, 1000}) fs::remove_all(fs::temp_directory_path() / ("bench-flashnook-shelf-" + std::to_string(getpid()) + "-" + std::to_string(count)));
    return status;
}
