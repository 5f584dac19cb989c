// The kernel trace facility: trace events of one code word and four integer
// arguments. On Vorn they go to the system trace buffer; here a recorder
// (a host or a test) sees them, and nothing happens without one.
//
//   KernelTrace::emit(0x2B150084, 0xFF00, 0x11);
//   KernelTraceCapture capture;            // tests: records every event while alive
//   capture.codes();
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorn {

struct KernelTraceRecord {
    std::uint32_t code = 0;
    std::array<std::uint64_t, 4> arguments{};
    friend bool operator==(const KernelTraceRecord&, const KernelTraceRecord&) = default;
};

class KernelTrace {
public:
    static void emit(std::uint32_t code, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0,
                     std::uint64_t d = 0);
    // Whether anyone records: callers skip computing costly arguments otherwise.
    static bool isEnabled();
    // One recorder at a time; a null function removes it. Returns the previous one.
    using Recorder = std::function<void(const KernelTraceRecord&)>;
    static Recorder setRecorder(Recorder recorder);
};

// Collects the trace events emitted while it lives (thread-safe).
class KernelTraceCapture {
public:
    KernelTraceCapture();
    ~KernelTraceCapture();
    KernelTraceCapture(const KernelTraceCapture&) = delete;
    KernelTraceCapture& operator=(const KernelTraceCapture&) = delete;
    std::vector<KernelTraceRecord> records() const;
    std::vector<std::uint32_t> codes() const;
    std::size_t count(std::uint32_t code) const;
    void clear();

private:
    struct Store;
    std::shared_ptr<Store> store_;
    KernelTrace::Recorder previous_;
};

}  // namespace vorn
