// The platform's performance-test runner: a program started with
// `--run-test NAME` runs that named test once it has launched and leaves when
// the test finishes. The application brackets its tests and their parts; the
// runner prints one line per started and finished test and sub-test, with the
// duration on the run loop's clock:
//
//   Started test PresentEffectGrid
//   Started sub-test animation of PresentEffectGrid
//   Finished sub-test animation of PresentEffectGrid in 0.250 s
//   Finished test PresentEffectGrid in 0.251 s
//
//   auto& runner = PerformanceTestRunner::shared();
//   runner.setRequestedTest(name);          // from the command line, before launch
//   runner.setHost(app);                    // runTest, asked once the launch test ended
//   runner.startedTest(name); ... runner.finishedTest(name);
//
// Main thread only. A test that does not finish within the time limit ends
// the program with status 1.
#pragma once

#include "UI/Application.h"

#include "Foundation/RunLoop.h"
#include "Foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vorn::ui {

class ScrollView;

class PerformanceTestHost {
public:
    virtual ~PerformanceTestHost() = default;
    // Yes when the host runs the test itself; no sends it to the runner's own tests.
    virtual bool runTest(const std::string& name, const Dictionary& options) = 0;
    // The name whose finish ends the launch test; empty: it ends with launching.
    virtual std::string extendLaunchTest() { return {}; }
};

class PerformanceTestRunner {
public:
    static constexpr const char* kLaunchTestName = "Launch";
    static constexpr double kDefaultTimeLimit = 300;

    static PerformanceTestRunner& shared();

    void setRequestedTest(std::string name) { requested_ = std::move(name); }
    const std::string& requestedTest() const { return requested_; }
    // Whether the program was started to run a test.
    bool isRunningTest() const { return !requested_.empty(); }
    const std::string& launchTestName() const { return launchName_; }
    void setHost(std::weak_ptr<PerformanceTestHost> host) { host_ = std::move(host); }
    void setOutput(std::function<void(const std::string&)> output) { output_ = std::move(output); }
    void setTimeLimit(double seconds) { timeLimit_ = seconds; }
    // Where the program goes when the requested test ended (status 0, or 1 when it failed).
    void setExit(std::function<void(int)> exit) { exit_ = std::move(exit); }

    // The program launched: the launch test begins (and ends at once unless the host extends it).
    void applicationDidLaunch();
    bool runTest(const std::string& name, const Dictionary& options = {});
    void startedTest(const std::string& name);
    void finishedTest(const std::string& name, const Dictionary& extraResults = {});
    void failedTest(const std::string& name, const std::string& reason);
    void startedSubTest(const std::string& subTest, const std::string& test);
    void finishedSubTest(const std::string& subTest, const std::string& test);
    // Turns the interface when it is not turned so already.
    void rotateIfNeeded(InterfaceOrientation orientation);
    // Scrolls `iterations` steps of `delta` points along the axis (1 horizontal, 2 vertical), one per
    // run-loop pass, then back, timing the whole as the test `name`; `finish` ends it (default: finishedTest).
    void performScrollTest(ScrollView& scrollView, const std::string& name, int iterations, double delta, int axis,
                           std::function<void(const std::string&)> finish = {});

    // Tests: forgets everything.
    void reset();

private:
    void print(const std::string& line);
    void end(int status);

    std::string requested_;
    std::string launchName_ = kLaunchTestName;
    std::weak_ptr<PerformanceTestHost> host_;
    std::function<void(const std::string&)> output_;
    std::function<void(int)> exit_;
    std::map<std::string, double> started_;
    double timeLimit_ = kDefaultTimeLimit;
    TimerHandle limit_;
    TimerHandle scroll_;
    TimerHandle start_;
    bool launchExtended_ = false;
    bool requestedStarted_ = false;
};

}  // namespace vorn::ui
