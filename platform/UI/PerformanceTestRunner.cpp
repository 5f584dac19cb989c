#include "UI/PerformanceTestRunner.h"

#include "UI/ScrollView.h"

#include <cstdio>
#include <memory>

namespace vorn::ui {

namespace {
std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}
}  // namespace

PerformanceTestRunner& PerformanceTestRunner::shared() {
    static PerformanceTestRunner runner;
    return runner;
}

void PerformanceTestRunner::reset() {
    limit_.cancel();
    start_.cancel();
    scroll_.cancel();
    *this = PerformanceTestRunner();
}

void PerformanceTestRunner::print(const std::string& line) {
    if (output_) {
        output_(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void PerformanceTestRunner::end(int status) {
    limit_.cancel();
    scroll_.cancel();
    if (exit_) exit_(status);
}

void PerformanceTestRunner::applicationDidLaunch() {
    if (!isRunningTest()) return;
    startedTest(launchName_);
    auto host = host_.lock();
    launchExtended_ = host && !host->extendLaunchTest().empty();
    if (!launchExtended_) finishedTest(launchName_);
}

bool PerformanceTestRunner::runTest(const std::string& name, const Dictionary& options) {
    if (auto host = host_.lock(); host && host->runTest(name, options)) return true;
    print("Unknown test " + name);
    return false;
}

void PerformanceTestRunner::startedTest(const std::string& name) {
    started_[name] = RunLoop::main().now();
    print("Started test " + name);
}

void PerformanceTestRunner::finishedTest(const std::string& name, const Dictionary&) {
    auto it = started_.find(name);
    if (it == started_.end()) return;  // a test that never started (or finished already)
    double duration = RunLoop::main().now() - it->second;
    started_.erase(it);
    print("Finished test " + name + " in " + seconds(duration));
    if (name == launchName_ && isRunningTest() && !requestedStarted_) {
        requestedStarted_ = true;
        limit_ = RunLoop::main().after(timeLimit_, [this] {
            print("Test " + requested_ + " did not finish within " + seconds(timeLimit_));
            end(1);
        });
        // On the next pass: the application is still finishing the launch test.
        start_ = RunLoop::main().after(0, [this] {
            if (!runTest(requested_)) end(1);
        });
        return;
    }
    if (name == requested_) end(0);
}

void PerformanceTestRunner::failedTest(const std::string& name, const std::string& reason) {
    started_.erase(name);
    print("Failed test " + name + ": " + reason);
    if (name == requested_) end(1);
}

void PerformanceTestRunner::startedSubTest(const std::string& subTest, const std::string& test) {
    started_[test + "\n" + subTest] = RunLoop::main().now();
    print("Started sub-test " + subTest + " of " + test);
}

void PerformanceTestRunner::finishedSubTest(const std::string& subTest, const std::string& test) {
    auto it = started_.find(test + "\n" + subTest);
    if (it == started_.end()) return;
    double duration = RunLoop::main().now() - it->second;
    started_.erase(it);
    print("Finished sub-test " + subTest + " of " + test + " in " + seconds(duration));
}

void PerformanceTestRunner::rotateIfNeeded(InterfaceOrientation orientation) {
    if (Application::shared().interfaceOrientation() != orientation) Application::shared().setInterfaceOrientation(orientation);
}

void PerformanceTestRunner::performScrollTest(ScrollView& scrollView, const std::string& name, int iterations, double delta,
                                              int axis, std::function<void(const std::string&)> finish) {
    if (!finish) finish = [this](const std::string& test) { finishedTest(test); };
    startedTest(name);
    std::weak_ptr<View> weak = scrollView.weak_from_this();
    auto step = std::make_shared<int>(0);
    int total = std::max(0, iterations) * 2;  // out and back
    scroll_.cancel();
    scroll_ = RunLoop::main().every(1.0 / 60.0, [this, weak, step, total, delta, axis, name, finish] {
        auto view = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!view || *step >= total) {
            scroll_.cancel();
            finish(name);
            return;
        }
        double d = *step < total / 2 ? delta : -delta;
        Point o = view->contentOffset();
        Point lo = view->minimumContentOffset(), hi = view->maximumContentOffset();
        Point target = axis == 2 ? Point{o.x, std::clamp(o.y + d, lo.y, hi.y)} : Point{std::clamp(o.x + d, lo.x, hi.x), o.y};
        view->setContentOffset(target, false);
        ++*step;
    });
}

}  // namespace vorn::ui
