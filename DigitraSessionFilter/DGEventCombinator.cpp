#include "DGEventCombinator.h"

#include "DGEventPredicates.h"
#include "DGHIDServicePair.h"
#include "DGLogging.h"

#include "Kernel/KernelTrace.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace digitra {

using vorn::HIDEvent;
using vorn::KernelTrace;
namespace F = vorn::HIDField;

namespace {
const vorn::Logger& log() { return DGLoggingEventCombinator(); }
std::int64_t signedDiff(std::uint64_t a, std::uint64_t b) { return static_cast<std::int64_t>(a - b); }
}  // namespace

// The copies wait here until the session queue runs the one task posted for
// them. The task holds a plain pointer (so posting it allocates nothing); the
// outbox keeps itself alive while a task is posted.
// A lock keeps it sound when the filter runs off the session queue (tests).
struct DGEventCombinator::Outbox {
    static constexpr std::size_t kSlots = 64;
    std::mutex mutex;
    std::array<std::pair<ServiceRef, EventRef>, kSlots> items{};
    std::size_t head = 0, count = 0;
    std::shared_ptr<Outbox> keepAlive;

    // Answers false when full; `post` tells whether a task must be posted.
    bool push(const std::shared_ptr<Outbox>& self, ServiceRef service, EventRef event, bool& post) {
        std::lock_guard lock(mutex);
        if (count == kSlots) return false;
        items[(head + count) % kSlots] = {std::move(service), std::move(event)};
        ++count;
        post = !keepAlive;
        if (post) keepAlive = self;
        return true;
    }
    void drain() {
        std::shared_ptr<Outbox> self;
        for (;;) {
            std::pair<ServiceRef, EventRef> item;
            {
                std::lock_guard lock(mutex);
                if (count == 0) {
                    self = std::move(keepAlive);  // released after the lock
                    break;
                }
                item = std::move(items[head]);
                items[head] = {};
                head = (head + 1) % kSlots;
                --count;
            }
            item.first->setOutputEvent(std::move(item.second));
        }
    }
};

DGEventCombinator::DGEventCombinator(const std::shared_ptr<DGHIDServicePair>& pair, QueueRef queue,
                                     std::shared_ptr<vorn::KRRegistryEntry> timestampSyncDriver,
                                     std::uint32_t periodMs)
    : pair_(pair),
      touchService_(pair ? pair->touchService() : nullptr),
      syncDriver_(std::move(timestampSyncDriver)),
      queue_(std::move(queue)),
      outbox_(std::make_shared<Outbox>()) {
    for (auto& e : pool_) e = HIDEvent::digitizerEvent(0, vorn::HIDTransducerType::Hand);
    setPeriodMs(periodMs);
    flush();
}

DGEventCombinator::~DGEventCombinator() = default;

void DGEventCombinator::setPeriodMs(std::uint32_t ms) {
    periodMs_ = ms;
    periodUs_ = static_cast<std::uint64_t>(ms) * 1000;
}

float DGEventCombinator::clamp(float v) const { return std::min(pressureMax_, std::max(pressureMin_, v)); }

EventRef DGEventCombinator::filter(const ServiceRef& service, EventRef event) {
    if (!event) return nullptr;
    if (isHand(event.get())) {
        // Each child as filter() would take it (its result is not used).
        for (const auto& child : event->children()) {
            if (isHand(child.get())) filter(service, child);
            else filterContact(*child);
        }
        updateCollectionEvent(*event);
        return event;
    }
    if (isStylus(event.get())) {
        filterContact(*event);
        return event;
    }
    if (isForceEvent(event.get())) {
        pressureReport(*event);
        return nullptr;
    }
    if (isBTTimestampSyncEvent(event.get())) {
        clockReport(*event);
        return nullptr;
    }
    return event;
}

void DGEventCombinator::filterContact(HIDEvent& event) {
    if (!isStylus(&event) || event.integerValueForField(F::DigitizerIdentity) != 7 || pressureDidUpdate(&event)) return;
    stylusContact(event);
}

void DGEventCombinator::stylusContact(HIDEvent& event) {
    KernelTrace::emit(0x2B150010);
    const std::uint64_t t = machTimeToMicrosec(event.timestamp());
    if (event.integerValueForField(F::DigitizerTouch) != 0) {
        if (contactStart_ == 0) contactStart_ = t;
        const float p = getPressure(t);
        event.setDoubleValue(p, F::DigitizerPressure);
        saveTouchEvent(t, p, event);
        if (KernelTrace::isEnabled()) KernelTrace::emit(0x2B150014, t, nowMicrosec() - t, 1);
        return;
    }
    log().debug("Touch event at %llu (us) is not touching. Bypassing processing pressure.", t);
    if (contactStart_ != 0) {
        contactStart_ = 0;
        const bool stored = !liftOffs_.full();
        if (stored) liftOffs_.push(t);
        log().debug("Liftoff detected at %llu %{public}sadded to the queue.", t, stored ? "" : "not ");
    }
    if (KernelTrace::isEnabled()) KernelTrace::emit(0x2B150014, t, nowMicrosec() - t, 0);
}

void DGEventCombinator::pressureReport(const HIDEvent& event) {
    const std::uint8_t* data = event.vendorDefinedData();
    const std::int64_t length = event.vendorDefinedDataLength();
    if (!data || length < 1) return;
    Pressure sample;
    if (data[0] == kPressureReportID) {
        if (length != 14) return;
        sample.timestamp = applyTimestampOffset(PressureReport{data});
        const auto raw = static_cast<std::int16_t>(data[4] | (data[5] << 8));
        sample.pressure = pressureUnit_ * static_cast<float>(raw);
    } else {
        if (length != 17) return;
        std::uint64_t ts = 0;
        for (int i = 7; i >= 0; --i) ts = (ts << 8) | data[5 + i];
        const auto raw = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[13]) | (data[14] << 8) |
                                                   (data[15] << 16) | (static_cast<std::uint32_t>(data[16]) << 24));
        sample.timestamp = ts;
        sample.pressure = static_cast<float>(raw / 1000.0);
    }
    if (sample.timestamp == 0) return;
    if (sample.pressure < pressureMin_ || sample.pressure > pressureMax_) {
        const float clamped = std::max(pressureMin_, std::min(pressureMax_, sample.pressure));
        log().debug("Value %f outside range [%f,%f]. Using %f.", static_cast<double>(sample.pressure),
                    static_cast<double>(pressureMin_), static_cast<double>(pressureMax_),
                    static_cast<double>(clamped));
        sample.pressure = clamped;
    }
    if (pressures_.full()) pressures_.pop();
    pressures_.push(sample);
    updateTouchWithPressure(sample);
    lastPressure_ = sample;
}

float DGEventCombinator::getPressure(std::uint64_t t) {
    float result = 0;
    if (!liftOffs_.empty()) {
        float value = defaultPressure_;
        if (lastPressure_.timestamp >= t && !pressures_.empty()) {
            Pressure chosen = pressures_.back();
            for (std::size_t i = 0; i < pressures_.size(); ++i) {
                if (pressures_.at(i).timestamp >= t) {
                    chosen = pressures_.at(i);
                    break;
                }
            }
            value = chosen.pressure;
            while (!liftOffs_.empty() && liftOffs_.front() < t) {
                log().debug("New touch detected with real pressure. Removing liftoff %llu < touch %llu < pressure %llu.",
                            liftOffs_.front(), t, chosen.timestamp);
                liftOffs_.pop();
            }
        }
        result = clamp(value);
    } else {
        if (signedDiff(t, lastPressure_.timestamp) > 100000) {
            lastSent_.timestamp = t;
            return lastSent_.pressure;
        }
        float rate = getPressureRate(t);
        if (lastPressure_.timestamp < t || pressures_.empty()) {
            rate = std::max(-0.001f, std::min(0.001f, rate));
            const float e1 = clamp(lastPressure_.pressure +
                                   rate * static_cast<float>(signedDiff(t, lastPressure_.timestamp)));
            const float e2 = clamp(lastSent_.pressure + rate * static_cast<float>(signedDiff(t, lastSent_.timestamp)));
            result = std::fabs(e1 - e2) > 5.0f ? (e1 + e2) / 2 : e1;
        } else {
            std::size_t bi = pressures_.size() - 1;
            for (std::size_t i = 0; i < pressures_.size(); ++i) {
                if (pressures_.at(i).timestamp >= t) {
                    bi = i;
                    break;
                }
            }
            const Pressure b = pressures_.at(bi);
            const Pressure a = bi > 0 ? pressures_.at(bi - 1) : b;
            if (a.timestamp == b.timestamp) {
                result = b.pressure;
            } else {
                result = a.pressure + (b.pressure - a.pressure) / static_cast<float>(signedDiff(b.timestamp, a.timestamp)) *
                                          static_cast<float>(signedDiff(t, a.timestamp));
            }
            log().debug("Interpolating with real pressure %llu(%f) - %llu(%f) - %llu(%f)", a.timestamp,
                        static_cast<double>(a.pressure), t, static_cast<double>(result), b.timestamp,
                        static_cast<double>(b.pressure));
        }
    }
    lastSent_ = Pressure{t, result};
    return result;
}

float DGEventCombinator::getPressureRate(std::uint64_t t) {
    if (pressures_.empty()) return 0;
    while (!pressures_.empty() && signedDiff(contactStart_, pressures_.front().timestamp) >= 4001) {
        log().debug("Removing pressure from queue prior to first touch (%llu->%llu).", pressures_.front().timestamp,
                    contactStart_);
        pressures_.pop();
    }
    while (!pressures_.empty() && signedDiff(t, pressures_.front().timestamp) > 100000) {
        log().debug("Time difference too big (%llu->%llu). Removing from pressure queue",
                    pressures_.front().timestamp, t);
        pressures_.pop();
    }
    const std::size_t n = pressures_.size();
    if (n == 0) return 0;
    const std::uint64_t origin = pressures_.at(0).timestamp;
    float sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(signedDiff(pressures_.at(i).timestamp, origin));
        const float y = pressures_.at(i).pressure;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    const float fn = static_cast<float>(n);
    const float denominator = fn * sxx - sx * sx;
    if (denominator == 0) return 0;
    return (fn * sxy - sx * sy) / denominator;
}

EventRef DGEventCombinator::copyOf(const HIDEvent& collection) {
    // A pooled event that nobody else holds any more is copied into in place.
    for (auto& e : pool_) {
        if (e.use_count() == 1) {
            e->assignFrom(collection);
            return e;
        }
    }
    return collection.copy();
}

std::uint32_t DGEventCombinator::saveTouchEvent(std::uint64_t t, float p, HIDEvent& contact) {
    if (nextSequence_ == 0) nextSequence_ = 1;
    const std::uint32_t seq = nextSequence_;
    if (lastTouchTime_ != 0 && lastTouchTime_ >= t)
        log().debug("Touch %u is going back in time (%llu <= %llu).", seq, t, lastTouchTime_);
    lastTouchTime_ = t;
    if (t <= lastPressure_.timestamp) {
        log().debug("Touch %u already has real pressure %f (%llu <= %llu).", seq,
                    static_cast<double>(lastPressure_.pressure), t, lastPressure_.timestamp);
        return 0;
    }
    contact.setIntegerValue(seq, F::DigitizerGenerationCount);
    auto parent = contact.parent();
    if (!parent) {
        log().debug("Digitizer without parent hand event?????");
        return 0;
    }
    parent->setIntegerValue(seq, F::DigitizerGenerationCount);
    EventRef copy = copyOf(*parent);
    contact.setIntegerValue(kDGUpdateMaskPressure, F::DigitizerWillUpdateMask);
    contact.setIntegerValue(contact.integerValueForField(F::DigitizerEstimatedMask) | kDGUpdateMaskPressure,
                            F::DigitizerEstimatedMask);
    const std::uint64_t now = nowMicrosec();
    MappedSequence* slot = &sequenceMap_[0];
    for (auto& m : sequenceMap_) {
        if (m.sequence == 0) {
            slot = &m;
            break;
        }
        if (m.queuedAt < slot->queuedAt) slot = &m;  // full: the oldest makes room
    }
    *slot = MappedSequence{seq, now};
    KernelTrace::emit(0x2B1500AC);
    while (touches_.full()) {
        QueuedTouch old = touches_.pop();
        log().debug("Touches queue is full. Sending touch sample %u (%llu) with predicted pressure %f.", old.sequence,
                    old.timestamp, static_cast<double>(old.pressure));
        while (!liftOffs_.empty() && liftOffs_.front() < old.timestamp) {
            log().debug("Removing liftoff from the queue. liftoff %llu < touch %llu.", liftOffs_.front(),
                        old.timestamp);
            liftOffs_.pop();
        }
        generateUpdatedEvent(old.pressure, old.copy, true);
    }
    touches_.push(QueuedTouch{t, seq, p, std::move(copy)});
    log().debug("Saved touch with seq %u TS %llu", seq, t);
    ++nextSequence_;
    return seq;
}

void DGEventCombinator::updateTouchWithPressure(const Pressure& sample) {
    const Pressure l0 = lastPressure_;
    bool liftOffPassed = false;
    while (!touches_.empty()) {
        if (sample.timestamp < touches_.front().timestamp) break;
        QueuedTouch touch = touches_.pop();
        bool popped = false;
        while (!liftOffs_.empty() && liftOffs_.front() < touch.timestamp) {
            log().debug("New touch detected. Removing liftoff %llu < touch %llu < pressure %llu.", liftOffs_.front(),
                        touch.timestamp, sample.timestamp);
            liftOffs_.pop();
            popped = true;
        }
        if (popped) liftOffPassed = true;
        float v = 0;
        bool estimated = false;
        if (touch.timestamp < l0.timestamp) {
            KernelTrace::emit(kDGTraceError);
            log().error("Touch %u before last pressure packet: %llu < %llu. Sending predicted pressure %f.",
                        touch.sequence, touch.timestamp, l0.timestamp, static_cast<double>(touch.pressure));
            v = touch.pressure;
            estimated = true;
        } else if (!liftOffs_.empty() && liftOffs_.front() > touch.timestamp && sample.timestamp > liftOffs_.front()) {
            const std::uint64_t l = liftOffs_.front();
            if (liftOffPassed) {
                log().debug("Touch %u before a liftoff without a real pressure value: %llu < %llu < %llu. Sending "
                            "predicted pressure %f.",
                            touch.sequence, touch.timestamp, l, sample.timestamp, static_cast<double>(touch.pressure));
                v = touch.pressure;
                estimated = true;
            } else {
                v = l == l0.timestamp ? 0.0f
                                      : l0.pressure + (0 - l0.pressure) / static_cast<float>(signedDiff(l, l0.timestamp)) *
                                                          static_cast<float>(signedDiff(touch.timestamp, l0.timestamp));
                v = std::max(v, pressureMin_);
                log().debug("Touch %u(%llu) before a liftoff. Interpolated %f between last pressure %f(%llu) and 0(%llu).",
                            touch.sequence, touch.timestamp, static_cast<double>(v), static_cast<double>(l0.pressure),
                            l0.timestamp, l);
            }
        } else if (liftOffPassed) {
            v = sample.pressure;
            log().debug("Touch %u at %llu after last liftoff. Using real pressure value %f at %llu.", touch.sequence,
                        touch.timestamp, static_cast<double>(v), sample.timestamp);
        } else {
            v = sample.timestamp == l0.timestamp
                    ? sample.pressure
                    : l0.pressure + (sample.pressure - l0.pressure) /
                                        static_cast<float>(signedDiff(sample.timestamp, l0.timestamp)) *
                                        static_cast<float>(signedDiff(touch.timestamp, l0.timestamp));
            log().debug("Sending pressure update %u %llu <= %llu <= %llu : %f (was %f).", touch.sequence,
                        l0.timestamp, touch.timestamp, sample.timestamp, static_cast<double>(v),
                        static_cast<double>(touch.pressure));
        }
        generateUpdatedEvent(v, touch.copy, estimated);
    }
}

void DGEventCombinator::generateUpdatedEvent(float value, const EventRef& copy, bool estimated, bool sendNow) {
    if (!copy) return;
    // The stylus contact need not be the first child: look for it.
    auto* stylus = const_cast<HIDEvent*>(findStylusContact(copy.get()));
    if (!stylus || stylus == copy.get()) {
        KernelTrace::emit(kDGTraceError);
        log().error("Corrected event without a stylus contact is not sent");
        return;
    }
    stylus->setIntegerValue(kDGUpdateMaskPressure, F::DigitizerDidUpdateMask);
    stylus->setDoubleValue(value, F::DigitizerPressure);
    if (estimated)
        stylus->setIntegerValue(stylus->integerValueForField(F::DigitizerEstimatedMask) | kDGUpdateMaskPressure,
                                F::DigitizerEstimatedMask);
    const auto seq = static_cast<std::uint32_t>(stylus->integerValueForField(F::DigitizerGenerationCount));
    for (auto& m : sequenceMap_) {
        if (seq != 0 && m.sequence == seq) {
            KernelTrace::emit(0x2B1500A8, nowMicrosec() - m.queuedAt);
            m = MappedSequence{};
            break;
        }
    }
    KernelTrace::emit(0x2B1500B0);
    if (!touchService_ || !touchService_->service()) return;
    updateCollectionEvent(*copy);
    ServiceRef service = touchService_->service();
    // The session queue is taken when sending: a pair made before the host
    // handed the queue over sends once it has one, and inline until then.
    QueueRef queue = touchService_->sessionFilterQueue();
    if (!queue) queue = queue_;
    if (queue && !sendNow) {
        // Sent by a task on the session queue, after the event that caused it left the chain.
        bool post = false;
        if (outbox_->push(outbox_, service, copy, post)) {
            Outbox* box = outbox_.get();
            if (post) queue->async([box] { box->drain(); });
        } else {
            queue->async([service, copy] { service->setOutputEvent(copy); });
        }
    } else {
        service->setOutputEvent(copy);
    }
}

void DGEventCombinator::updateCollectionEvent(HIDEvent& collection) {
    for (vorn::HIDEventField field : {F::DigitizerWillUpdateMask, F::DigitizerDidUpdateMask, F::DigitizerEstimatedMask}) {
        std::int64_t mask = 0;
        for (const auto& child : collection.children()) mask |= child->integerValueForField(field);
        collection.setIntegerValue(mask, field);
    }
}

void DGEventCombinator::flush() {
    // Sent at once: at teardown no later task may reach a torn-down session.
    while (!touches_.empty()) {
        QueuedTouch touch = touches_.pop();
        generateUpdatedEvent(touch.pressure, touch.copy, false, true);
    }
    pressures_.clear();
    liftOffs_.clear();
    contactStart_ = 0;
    liftOffs_.push(0);
}

std::size_t DGEventCombinator::mappedSequenceNumbers() const {
    return static_cast<std::size_t>(
        std::count_if(sequenceMap_.begin(), sequenceMap_.end(), [](const MappedSequence& m) { return m.sequence != 0; }));
}

}  // namespace digitra
