// The login window's two per-frame computations: the user grid's layout
// preparation for 200 users on a bounds change (portrait and landscape in
// turn), and the class roster table's edge fading on a scroll event, each
// against the same arithmetic in a bare loop over plain arrays.
#include "BenchSummary.h"

#include "DVYClassTableViewController.h"
#include "DVYCollectionViewStyle.h"
#include "DVYUIStyle.h"
#include "DVYUserGridViewLayout.h"

#include "Log/Log.h"
#include "UI/Application.h"
#include "UI/CollectionView.h"
#include "UI/Screen.h"
#include "UI/Window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

using namespace vorn::ui;

namespace {

constexpr int kUsers = 200;
const Size kPortrait{768, 1024}, kLandscape{1024, 768};

class CountingSource final : public CollectionViewDataSource {
public:
    explicit CountingSource(int count) : count_(count) {}
    int numberOfItemsInSection(CollectionView&, int) override { return count_; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath) override { return nullptr; }

private:
    int count_;
};

// What a bounds change costs: the layout is invalidated (always, for this
// layout) and prepared again for the new size.
void BM_GridPrepareLayoutOurs(benchmark::State& state) {
    auto layout = std::make_shared<DVYUserGridViewLayout>(nullptr, false);
    auto source = std::make_shared<CountingSource>(kUsers);
    CollectionView view(Rect({0, 0}, kPortrait), layout);
    view.setDataSource(source);
    view.reloadData();
    bool landscape = false;
    for (auto _ : state) {
        landscape = !landscape;
        const Size size = landscape ? kLandscape : kPortrait;
        view.setFrame(Rect({0, 0}, size));
        if (layout->shouldInvalidateForBoundsChange(view, size)) layout->prepare(view);
        benchmark::DoNotOptimize(layout->attributesForItem(view, {0, kUsers - 1}));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kUsers);
}

// The same geometry for 200 users (rows of 6, 76 pt avatars, gaps 33 and
// v(32)) written straight into an array of frames.
void BM_GridPrepareLayoutBareLoop(benchmark::State& state) {
    const auto& style = DVYCollectionViewStyle::sharedStyle();
    const Size item = style.itemSizeForItemCount(kUsers), gap = style.itemSpacingForItemCount(kUsers);
    const auto [rows, columns] = style.gridInfoForItemCount(kUsers);
    const double headerHeight = style.fixedHeaderHeight(), screenHeight = Screen::main().bounds().size.height;
    std::array<Rect, kUsers> frames{};
    bool landscape = false;
    for (auto _ : state) {
        landscape = !landscape;
        const Size size = landscape ? kLandscape : kPortrait;
        const double contentWidth = item.width * double(columns) + gap.width * double(columns - 1);
        const double contentHeight = item.height * double(rows) + gap.height * double(rows - 1);
        const double left = size.width > contentWidth ? (size.width - contentWidth) / 2 : 0;
        const double top = size.height > contentHeight ? std::max(0.0, screenHeight / 2 - contentHeight / 2) : 0;
        const double y0 = std::max(top, headerHeight);
        for (int i = 0; i < kUsers; ++i) {
            const auto column = std::uint64_t(i) % columns, row = std::uint64_t(i) / columns;
            frames[std::size_t(i)] = Rect(left + (item.width + gap.width) * double(column), y0 + (item.height + gap.height) * double(row),
                                          item.width, item.height);
        }
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kUsers);
}

// A roster of 8 groups of 6 classes, scrolled so that rows fade at both edges.
struct ScrolledTable {
    std::shared_ptr<Window> window;
    std::shared_ptr<DVYClassTableViewController> table;

    ScrolledTable() {
        std::map<std::string, LYClassArray> groups;
        for (int g = 0; g < 8; ++g)
            for (int c = 0; c < 6; ++c)
                groups["Group " + std::to_string(g)].push_back(
                    std::make_shared<const LYClass>(LYUserArray{}, LYUserArray{}, "Class " + std::to_string(g * 6 + c), std::to_string(g * 6 + c)));
        table = DVYClassTableViewController::make();
        table->setClassProviderWithGroupDictionary(DVYClassTableViewController::groupDictionaryFromClassGroups(groups));
        window = std::make_shared<Window>(Screen::main().bounds());
        window->setRootViewController(table);
        window->makeKeyAndVisible();
        Application::shared().settle();
        auto& view = *table->tableView();
        view.setContentOffset({0, std::max(0.0, view.contentSize().height / 2 - view.frame().size.height / 2)});
        Application::shared().settle();
    }
};

void BM_TableFadingOurs(benchmark::State& state) {
    ScrolledTable scrolled;
    if (scrolled.table->tableView()->visibleCells().empty()) {
        state.SkipWithError("no visible rows");
        return;
    }
    for (auto _ : state) scrolled.table->scrollViewDidScroll();
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}

// The fading formulas over the same visible rows, read once into arrays.
void BM_TableFadingBareLoop(benchmark::State& state) {
    ScrolledTable scrolled;
    auto& view = *scrolled.table->tableView();
    const auto paths = view.indexPathsForVisibleRows();
    if (paths.empty()) {
        state.SkipWithError("no visible rows");
        return;
    }
    const Rect frame = view.frame();
    const double offset = view.contentOffset().y;
    const Rect header = scrolled.table->headerView()->frame();
    std::vector<double> rowY, rowHeight, alpha(paths.size());
    for (const auto& path : paths) {
        const Rect r = view.rectForRow(path);
        rowY.push_back(r.origin.y);
        rowHeight.push_back(r.size.height);
    }
    auto fade = [](double overlap, double height) { return height > 0 ? std::clamp(1 - 1.4 * overlap / height, 0.0, 1.0) : 1.0; };
    double headerAlpha = 1;
    for (auto _ : state) {
        std::fill(alpha.begin(), alpha.end(), 1.0);
        const double T = std::trunc(frame.origin.y), B = std::trunc(frame.origin.y + frame.size.height);
        const double h = std::trunc(rowHeight.front() - 1);
        const double firstY = frame.origin.y + rowY.front() - offset, lastY = frame.origin.y + rowY.back() - offset;
        alpha.front() = fade(T - (firstY - 30), h);
        alpha.back() = fade(lastY + h + 30 - B, h);
        headerAlpha = fade(T - (frame.origin.y + header.origin.y - offset), header.size.height);
        benchmark::DoNotOptimize(alpha.data());
        benchmark::DoNotOptimize(headerAlpha);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(BM_GridPrepareLayoutOurs);
BENCHMARK(BM_GridPrepareLayoutBareLoop);
BENCHMARK(BM_TableFadingOurs);
BENCHMARK(BM_TableFadingBareLoop);

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    vorn::LogSystem::setMinimumLevel(vorn::LogLevel::Fault);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VORN_USER", "bench", 1);
    Screen::main().setSize(kPortrait);
    auto& app = Application::initialize(argc, argv);
    (void)app;
    DVYInstallFontMetrics();
    return vorn::bench::runAndSummarize(
        argc, argv,
        {{"doorvey grid prepareLayout 200 users", "BM_GridPrepareLayoutOurs", "BM_GridPrepareLayoutBareLoop",
          Metric::NanosecondsPerIteration},
         {"doorvey table fading per scroll", "BM_TableFadingOurs", "BM_TableFadingBareLoop", Metric::NanosecondsPerIteration}});
}
