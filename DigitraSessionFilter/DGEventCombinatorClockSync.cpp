// The combinator's clock work: the latest accepted pair (host time, link
// time) from the sync driver's pulses and the stylus clock reports, and the
// host time of a pressure report taken on the stylus-link clock.
#include "DGEventCombinator.h"

#include "DGEventPredicates.h"
#include "DGLogging.h"

#include "Kernel/KernelTrace.h"

namespace digitra {

using vorn::KernelTrace;

namespace {
const vorn::Logger& log() { return DGLoggingEventCombinator(); }

// 24-bit little-endian ticks of 312.5 µs, in µs.
std::uint64_t linkMicroseconds(const std::uint8_t* p) {
    const std::uint64_t ticks = static_cast<std::uint64_t>(p[0]) | (static_cast<std::uint64_t>(p[1]) << 8) |
                                (static_cast<std::uint64_t>(p[2]) << 16);
    return ticks * 312500 / 1000;
}
}  // namespace

void DGEventCombinator::clockReport(const vorn::HIDEvent& event) {
    const std::uint8_t* data = event.vendorDefinedData();
    if (!data || event.vendorDefinedDataLength() != 9) return;
    const std::uint64_t link = linkMicroseconds(data + 1);
    std::uint64_t hostMs = 0, count = 0;
    if (!obtainTimestampFromDriver(hostMs, count)) return;
    const std::uint64_t host = hostMs * 1000;
    if (timestampSyncIsValid(host, count, link)) {
        syncHost_ = host;
        syncLink_ = link;
        syncCount_ = count;
    } else {
        // A rejected pulse leaves the reference as it was and takes only the
        // pulse's count, so the next pulse of the driver is accepted again.
        syncCount_ = count;
    }
}

bool DGEventCombinator::obtainTimestampFromDriver(std::uint64_t& hostMs, std::uint64_t& count) const {
    if (!syncDriver_) {
        KernelTrace::emit(kDGTraceError);
        log().error("No timestamp sync driver exists.");
        return false;
    }
    const vorn::Value last = syncDriver_->propertyForKey("Last Timestamp Sync");
    if (!last.isNumber()) {
        KernelTrace::emit(kDGTraceError);
        log().error("No <Last Timestamp Sync> key found");
        return false;
    }
    const vorn::Value n = syncDriver_->propertyForKey("Timestamp Sync Count");
    if (!n.isNumber()) {
        KernelTrace::emit(kDGTraceError);
        log().error("No <Timestamp Sync Count> key found");
        return false;
    }
    hostMs = static_cast<std::uint64_t>(last.integerValue());
    count = static_cast<std::uint64_t>(n.integerValue());
    return true;
}

bool DGEventCombinator::timestampSyncIsValid(std::uint64_t host, std::uint64_t count, std::uint64_t link) {
    if (syncCount_ == 0) {
        log().notice("First timestamp sync (Host=%llu:%llu, BT=%llu)", count, host, link);
        return true;
    }
    if (count != 1 && count != syncCount_ + 1) {
        KernelTrace::emit(kDGTraceError);
        log().error("Host timestamp jump detected (%llu:%llu -> %llu:%llu). Discard this BTSync packet.", syncCount_,
                    syncHost_, count, host);
        KernelTrace::emit(0x2B1500A0, syncCount_, syncHost_, count, host);
        return false;
    }
    std::int64_t drift = 0;
    if (count != 1)
        drift = static_cast<std::int64_t>(host - syncHost_) -
                calculateTimestampDifference(syncLink_, link, 2000ull * periodMs_, kCompensation);
    if (syncHost_ != 0 && syncLink_ != 0) KernelTrace::emit(0x2B1500A4, static_cast<std::uint64_t>(drift));
    log().notice("New timestamp sync after %u (Host=%llu:%llu->%llu:%llu, BT=%llu->%llu, drift=%lld)",
                 static_cast<unsigned>(lastPacket_), syncCount_, syncHost_, count, host, syncLink_, link, drift);
    return true;
}

std::int64_t DGEventCombinator::calculateTimestampDifference(std::uint64_t previous, std::uint64_t current,
                                                             std::uint64_t threshold, std::uint64_t compensation) {
    if (compensation < threshold || compensation < previous || compensation < current) {
        KernelTrace::emit(kDGTraceError);
        log().error("Compensation should be equal or larger than timestamps and threshold.(compensation=%llu, "
                    "threshold=%llu, previous=%llu, current=%llu)",
                    compensation, threshold, previous, current);
        return 0;
    }
    const std::int64_t d = static_cast<std::int64_t>(current - previous);
    const auto t = static_cast<std::int64_t>(threshold);
    if (-t <= d && d <= t) return d;
    if (current > previous) {
        const std::uint64_t x = (compensation - current) + previous;
        if (x > threshold) {
            KernelTrace::emit(kDGTraceError);
            log().error("Timestamp jump (%llu=>%llu, diff=%lld). This is not a rollover(threshold=%llu, "
                        "compensation=%llu).",
                        previous, current, d, threshold, compensation);
            return 0;
        }
        log().notice("Rollover detected (%llu=>%llu). Return diff=%lld (threshold=%llu, compensation=%llu)", previous,
                     current, -static_cast<std::int64_t>(x), threshold, compensation);
        return -static_cast<std::int64_t>(x);
    }
    const std::uint64_t x = (compensation - previous) + current;
    if (x > threshold) {
        KernelTrace::emit(kDGTraceError);
        log().error("Timestamp going backwards (%llu=>%llu, diff=%lld). This is not a rollover(threshold=%llu, "
                    "compensation=%llu).",
                    previous, current, d, threshold, compensation);
        return 0;
    }
    log().notice("Rollover detected (%llu=>%llu). Return diff=%lld (threshold=%llu, compensation=%llu)", previous,
                 current, static_cast<std::int64_t>(x), threshold, compensation);
    return static_cast<std::int64_t>(x);
}

std::uint64_t DGEventCombinator::applyTimestampOffset(PressureReport report) {
    const std::uint8_t* b = report.bytes;
    const std::uint64_t link = linkMicroseconds(b + 6);
    const auto packet = static_cast<std::uint8_t>((b[1] + b[3]) & 0xFF);
    const std::int64_t diff = calculateTimestampDifference(syncLink_, link, 2000ull * periodMs_, kCompensation);
    if (diff == 0 && link != syncLink_) {
        KernelTrace::emit(kDGTraceError);
        log().error("Pressure timestamp (%llu) is out of sync with BT (ts=%lluus, period=%ums). Ignoring.", link,
                    syncLink_, periodMs_);
        lastPacket_ = packet;
        return 0;
    }
    const std::uint64_t host = syncHost_ + static_cast<std::uint64_t>(diff);
    if (host < lastPressure_.timestamp) {
        KernelTrace::emit(kDGTraceError);
        log().error("The pressure is going backwards %u:%llu -> %u:%llu. Ignoring.", static_cast<unsigned>(lastPacket_),
                    lastPressure_.timestamp, static_cast<unsigned>(packet), host);
        lastPacket_ = packet;
        return 0;
    }
    lastPacket_ = packet;
    const std::int64_t latency = static_cast<std::int64_t>(nowMicrosec() - host);
    if (latency < -3000 || latency > static_cast<std::int64_t>(periodUs_)) {
        KernelTrace::emit(kDGTraceError);
        log().error("Latency %u:%lld outside valid range %lld - %lld. Ignoring.", static_cast<unsigned>(packet),
                    latency, static_cast<long long>(-3000), static_cast<long long>(periodUs_));
        return 0;
    }
    KernelTrace::emit(0x2B15001C, link, host, static_cast<std::uint64_t>(latency));
    return host;
}

}  // namespace digitra
