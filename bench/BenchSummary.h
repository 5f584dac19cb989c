// Runs a benchmark program's registered benchmarks and ends with one summary line
// per comparison of our code against its reference, in the form
//   bench <name>: ours <value> <unit>, reference <value> <unit>, ratio <ours/reference>
// The lines go to stdout and are appended to $VORN_BENCH_SUMMARY when it is set,
// so `./vorn bench` can print them together at the end.
//
//   int main(int argc, char** argv) {
//     return vorn::bench::runAndSummarize(argc, argv, {
//         {"runloop dispatch", "BM_RunLoopDispatch", "BM_BareEventfd", vorn::bench::Metric::ItemsPerSecond}});
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vorn::bench {

enum class Metric {
    ItemsPerSecond,   // counter "items_per_second", unit "items/s"
    NanosecondsPerIteration,  // real time per iteration, unit "ns"
    Counter,          // a named user counter (Comparison::counter), unit Comparison::unit
};

struct Comparison {
    std::string name;       // shown after "bench "
    std::string ours;       // benchmark name (as reported, with arguments, e.g. "BM_Ours/10")
    std::string reference;  // benchmark name of the reference
    Metric metric = Metric::ItemsPerSecond;
    std::string counter = {};
    std::string unit = {};
};

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            results[run.benchmark_name()] = run;
        }
        benchmark::ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Run> results;
};

inline double metricValue(const benchmark::BenchmarkReporter::Run& run, const Comparison& c) {
    switch (c.metric) {
    case Metric::ItemsPerSecond: {
        auto it = run.counters.find("items_per_second");
        return it == run.counters.end() ? 0.0 : double(it->second);
    }
    case Metric::NanosecondsPerIteration:
        return run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
               benchmark::GetTimeUnitMultiplier(run.time_unit);
    case Metric::Counter: {
        auto it = run.counters.find(c.counter);
        return it == run.counters.end() ? 0.0 : double(it->second);
    }
    }
    return 0.0;
}

inline std::string metricUnit(const Comparison& c) {
    switch (c.metric) {
    case Metric::ItemsPerSecond: return c.unit.empty() ? "items/s" : c.unit;
    case Metric::NanosecondsPerIteration: return "ns";
    case Metric::Counter: return c.unit;
    }
    return c.unit;
}

// Runs the registered benchmarks; false on unrecognised arguments.
inline bool runCollecting(int& argc, char** argv, CollectingReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// Writes summary lines to stdout and appends them to $VORN_BENCH_SUMMARY.
class SummaryLines {
public:
    SummaryLines() {
        if (const char* path = std::getenv("VORN_BENCH_SUMMARY")) file_ = std::fopen(path, "a");
    }
    ~SummaryLines() {
        if (file_) std::fclose(file_);
    }
    SummaryLines(const SummaryLines&) = delete;
    SummaryLines& operator=(const SummaryLines&) = delete;
    void emit(const char* line) {
        std::fputs(line, stdout);
        if (file_) std::fputs(line, file_);
    }

private:
    FILE* file_ = nullptr;
};

inline int runAndSummarize(int argc, char** argv, const std::vector<Comparison>& comparisons) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    FILE* summary = nullptr;
    if (const char* path = std::getenv("VORN_BENCH_SUMMARY")) summary = std::fopen(path, "a");
    for (const Comparison& c : comparisons) {
        auto ours = reporter.results.find(c.ours);
        auto ref = reporter.results.find(c.reference);
        if (ours == reporter.results.end() || ref == reporter.results.end()) continue;  // filtered out
        double a = metricValue(ours->second, c);
        double b = metricValue(ref->second, c);
        std::string unit = metricUnit(c);
        char line[512];
        std::snprintf(line, sizeof line, "bench %s: ours %.6g %s, reference %.6g %s, ratio %.3f\n", c.name.c_str(), a,
                      unit.c_str(), b, unit.c_str(), b == 0.0 ? 0.0 : a / b);
        std::fputs(line, stdout);
        if (summary) std::fputs(line, summary);
    }
    if (summary) std::fclose(summary);
    return 0;
}

}  // namespace vorn::bench
