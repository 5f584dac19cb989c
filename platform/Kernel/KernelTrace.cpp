#include "Kernel/KernelTrace.h"

#include "Foundation/Immortal.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace vorn {

namespace {
struct TraceState {
    std::mutex mutex;
    std::atomic<bool> active{false};
    KernelTrace::Recorder recorder;
};
TraceState& traceState() {
    static Immortal<TraceState> s;
    return s.value;
}
}  // namespace

void KernelTrace::emit(std::uint32_t code, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
    TraceState& s = traceState();
    if (!s.active.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(s.mutex);
    if (s.recorder) s.recorder(KernelTraceRecord{code, {a, b, c, d}});
}

bool KernelTrace::isEnabled() { return traceState().active.load(std::memory_order_relaxed); }

KernelTrace::Recorder KernelTrace::setRecorder(Recorder recorder) {
    TraceState& s = traceState();
    std::lock_guard lock(s.mutex);
    Recorder previous = std::move(s.recorder);
    s.recorder = std::move(recorder);
    s.active = static_cast<bool>(s.recorder);
    return previous;
}

struct KernelTraceCapture::Store {
    mutable std::mutex mutex;
    std::vector<KernelTraceRecord> records;
};

KernelTraceCapture::KernelTraceCapture() : store_(std::make_shared<Store>()) {
    previous_ = KernelTrace::setRecorder([store = store_](const KernelTraceRecord& r) {
        std::lock_guard lock(store->mutex);
        store->records.push_back(r);
    });
}

KernelTraceCapture::~KernelTraceCapture() { KernelTrace::setRecorder(std::move(previous_)); }

std::vector<KernelTraceRecord> KernelTraceCapture::records() const {
    std::lock_guard lock(store_->mutex);
    return store_->records;
}

std::vector<std::uint32_t> KernelTraceCapture::codes() const {
    std::vector<std::uint32_t> out;
    for (const auto& r : records()) out.push_back(r.code);
    return out;
}

std::size_t KernelTraceCapture::count(std::uint32_t code) const {
    std::size_t n = 0;
    for (const auto& r : records()) n += r.code == code;
    return n;
}

void KernelTraceCapture::clear() {
    std::lock_guard lock(store_->mutex);
    store_->records.clear();
}

}  // namespace vorn
