// The pressure combinator, second filter of a pair's chain: it takes the
// stylus pressure reports (0x86 on the stylus-link clock, 0x88 in host time)
// and clock reports (0x77) of the stylus service, which go no further, and
// writes into each stylus contact of the touch controller the pressure for
// the contact's own time. A contact newer than the newest sample gets a
// prediction, is marked as one whose pressure will update, and a copy of its
// collection waits; when the real sample arrives, the corrected copy is sent
// out through the touch controller's service.
//
// All times are host microseconds. Used on the session queue (flush also at
// teardown, after the pair left the manager). The three queues are fixed
// rings and the copies come from a preallocated pool, so a steady stream of
// samples and contacts allocates nothing.
#pragma once

#include "DGFilterInterface.h"
#include "DGHIDTouchService.h"

#include "Kernel/KRRegistry.h"

#include <array>
#include <cstdint>
#include <memory>

namespace digitra {

class DGHIDServicePair;

// A fixed ring of N slots holding at most N - 1 entries.
template <class T, std::size_t N>
class DGRingQueue {
public:
    std::size_t size() const { return (tail_ + N - head_) % N; }
    bool empty() const { return head_ == tail_; }
    bool full() const { return size() == N - 1; }
    void push(T value) {
        slots_[tail_] = std::move(value);
        tail_ = static_cast<std::uint32_t>((tail_ + 1) % N);
    }
    T pop() {
        T value = std::move(slots_[head_]);
        slots_[head_] = T{};
        head_ = static_cast<std::uint32_t>((head_ + 1) % N);
        return value;
    }
    T& front() { return slots_[head_]; }
    const T& at(std::size_t i) const { return slots_[(head_ + i) % N]; }
    const T& back() const { return slots_[(tail_ + N - 1) % N]; }
    void clear() {
        while (!empty()) pop();
    }

private:
    std::uint32_t head_ = 0;
    std::uint32_t tail_ = 0;
    std::array<T, N> slots_{};
};

class DGEventCombinator : public DGFilterInterface {
public:
    struct Pressure {
        std::uint64_t timestamp = 0;
        float pressure = 0;
    };
    // The 14 bytes of a report 0x86.
    struct PressureReport {
        const std::uint8_t* bytes = nullptr;
    };
    static constexpr std::uint64_t kCompensation = 5242879999;  // wrap of the 24-bit link clock, in µs
    static constexpr std::size_t kTouchQueueSlots = 57, kPressureQueueSlots = 17, kLiftOffQueueSlots = 57;

    DGEventCombinator(const std::shared_ptr<DGHIDServicePair>& pair, QueueRef queue,
                      std::shared_ptr<vorn::KRRegistryEntry> timestampSyncDriver, std::uint32_t periodMs);
    ~DGEventCombinator() override;

    EventRef filter(const ServiceRef& service, EventRef event) override;
    void flush() override;
    void setPeriodMs(std::uint32_t ms);
    void setPressureMin(float v) { pressureMin_ = v; }
    void setPressureMax(float v) { pressureMax_ = v; }
    void setPressureUnit(float v) { pressureUnit_ = v; }
    float pressureMin() const { return pressureMin_; }
    float pressureMax() const { return pressureMax_; }
    float pressureUnit() const { return pressureUnit_; }

    // The steps, open to tests.
    float getPressure(std::uint64_t t);
    float getPressureRate(std::uint64_t t);
    std::uint32_t saveTouchEvent(std::uint64_t t, float p, vorn::HIDEvent& contact);
    void updateTouchWithPressure(const Pressure& sample);
    void generateUpdatedEvent(float value, const EventRef& copy, bool estimated, bool sendNow = false);
    static void updateCollectionEvent(vorn::HIDEvent& collection);
    bool obtainTimestampFromDriver(std::uint64_t& hostMs, std::uint64_t& count) const;
    bool timestampSyncIsValid(std::uint64_t host, std::uint64_t count, std::uint64_t link);
    static std::int64_t calculateTimestampDifference(std::uint64_t previous, std::uint64_t current,
                                                     std::uint64_t threshold, std::uint64_t compensation);
    std::uint64_t applyTimestampOffset(PressureReport report);

    std::size_t queuedTouches() const { return touches_.size(); }
    std::size_t queuedPressures() const { return pressures_.size(); }
    std::size_t queuedLiftOffs() const { return liftOffs_.size(); }
    std::size_t mappedSequenceNumbers() const;
    Pressure lastPressure() const { return lastPressure_; }
    Pressure lastSentPressure() const { return lastSent_; }
    std::uint64_t syncHostTime() const { return syncHost_; }
    std::uint64_t syncLinkTime() const { return syncLink_; }
    std::uint64_t syncCount() const { return syncCount_; }

private:
    struct QueuedTouch {
        std::uint64_t timestamp = 0;
        std::uint32_t sequence = 0;
        float pressure = 0;
        EventRef copy;
    };
    struct MappedSequence {
        std::uint32_t sequence = 0;  // 0: free
        std::uint64_t queuedAt = 0;
    };
    static constexpr std::size_t kPoolSize = 64;
    struct Outbox;

    void filterContact(vorn::HIDEvent& event);
    void stylusContact(vorn::HIDEvent& event);
    void pressureReport(const vorn::HIDEvent& event);
    void clockReport(const vorn::HIDEvent& event);
    float clamp(float v) const;
    EventRef copyOf(const vorn::HIDEvent& collection);

    float pressureMin_ = 0, pressureMax_ = 0, pressureUnit_ = 0;
    std::uint32_t periodMs_ = 0;
    std::uint64_t periodUs_ = 0;
    std::uint8_t lastPacket_ = 0;
    std::uint32_t nextSequence_ = 0;
    std::uint64_t lastTouchTime_ = 0;
    std::uint64_t contactStart_ = 0;
    std::uint64_t syncHost_ = 0, syncLink_ = 0, syncCount_ = 0;
    const float defaultPressure_ = 40.0f;
    Pressure lastPressure_{0, 40.0f};
    Pressure lastSent_{0, 0.0f};
    // The pair owns this filter; a weak link keeps the two from owning each other.
    std::weak_ptr<DGHIDServicePair> pair_;
    std::shared_ptr<DGHIDTouchService> touchService_;
    DGRingQueue<QueuedTouch, kTouchQueueSlots> touches_;
    DGRingQueue<Pressure, kPressureQueueSlots> pressures_;
    DGRingQueue<std::uint64_t, kLiftOffQueueSlots> liftOffs_;
    std::shared_ptr<vorn::KRRegistryEntry> syncDriver_;
    QueueRef queue_;
    // Sequence number -> time queued, for the latency trace; an entry goes when its copy is sent.
    std::array<MappedSequence, kTouchQueueSlots + 8> sequenceMap_{};
    std::array<EventRef, kPoolSize> pool_{};
    // Corrected copies waiting for the session queue; one task sends them all.
    std::shared_ptr<Outbox> outbox_;
};

}  // namespace digitra
