// The touch controller service (usage page 0x0D, usage 0x20): power notices,
// its framing (16-bit message type, then the payload) and its writes as HID
// service properties, in order on the manager queue.
#pragma once

#include "DGHIDService.h"

namespace digitra {

enum class QuorvinHIDAccessoryMessageID : std::uint32_t {
    Unknown = 0,
    StimPlan = 1,
    StimSettings = 2,
    Descriptor = 3,
    Disconnected = 4,
};

class DGHIDTouchService : public DGHIDService {
public:
    // Null for a null service.
    static std::shared_ptr<DGHIDTouchService> make(ServiceRef service, QueueRef managerQueue, QueueRef sessionQueue);
    DGHIDTouchService(ServiceRef service, QueueRef managerQueue, QueueRef sessionQueue);

    Kind kind() const override { return Kind::Touch; }
    std::uint64_t lastWillPowerOnTimeUs() const { return lastWillPowerOnTimeUs_; }
    void willPowerOn();
    void deviceIsReady();
    void didPowerOff();

    std::optional<vorn::Data> prepareBytes(const std::uint8_t* bytes, std::int64_t length,
                                           std::uint32_t type) const override;
    void dispatch(std::shared_ptr<DGHIDServiceReport> report) override;
    const char* stringForMessageType(std::uint32_t type) const override;
    static const char* touchMessageName(std::uint32_t type);

private:
    std::uint64_t lastWillPowerOnTimeUs_ = 0;
};

}  // namespace digitra
