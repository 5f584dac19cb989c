// The time-stamp sync driver "QuorvinDigitraTimestampSync", simulated: a
// registry entry that, once a connection sets a non-zero "Timestamp Sync
// Period" (ms), pulses every period on the main run loop's clock. Each pulse
// raises "Timestamp Sync Count", sets "Last Timestamp Sync" (host time in ms)
// and calls the pulse handler, through which a host lets the scripted stylus
// answer with its clock report. A period of 0 stops the pulses; a "Timestamp
// Sync Count" in the written dictionary sets the count.
//
//   auto driver = KRTimestampSyncDriver::make(0x100000C11);
//   KRRegistry::shared().add(driver);
//   driver->setPulseHandler([](std::uint64_t hostMs, std::int64_t count) { ... });
#pragma once

#include "Foundation/RunLoop.h"
#include "Kernel/KRRegistry.h"

namespace vorn {

inline constexpr const char* kKRTimestampSyncDriverName = "QuorvinDigitraTimestampSync";

class KRTimestampSyncDriver : public KRRegistryEntry {
public:
    static std::shared_ptr<KRTimestampSyncDriver> make(std::uint64_t registryID);
    explicit KRTimestampSyncDriver(std::uint64_t registryID);
    ~KRTimestampSyncDriver() override;

    KRReturn setConnectionProperties(const Dictionary& properties) override;

    using PulseHandler = std::function<void(std::uint64_t hostMilliseconds, std::int64_t count)>;
    void setPulseHandler(PulseHandler handler);
    bool isPulsing() const;
    std::int64_t periodMilliseconds() const;

private:
    void pulse();
    mutable std::mutex pulseMutex_;
    PulseHandler handler_;
    TimerHandle timer_;
    std::int64_t period_ = 0;
    std::int64_t count_ = 0;
};

}  // namespace vorn
