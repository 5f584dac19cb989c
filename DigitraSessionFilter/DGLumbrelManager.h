// The stylus manager, first session-wide manager of an open session: wraps
// the touch controller (0x0D/0x20) and stylus link (0xFF00/0x11) services,
// pairs them, relays configuration messages between them, drives the
// time-stamp sync driver, consumes the vendor events by which both talk to
// the session filter and runs every other event through the pairs' chains.
//
//   auto manager = DGLumbrelManager::make();
//   manager->scheduleWithDispatchQueue(sessionQueue);
//   manager->registerService(touch);       // wrapped; paired when a stylus is there
//   event = manager->filterEvent(service, std::move(event));
//
// Everything runs on the session queue except the writes to the services,
// which run in order on the manager queue
// "com.quorvin.hid.sessionFilterPlugin.lumbrelManager". Destroying the
// manager flushes and destroys every chain first, so no filter of it (and no
// tip state timer) outlives the session.
#pragma once

#include "DGHIDLumbrelService.h"
#include "DGHIDServicePair.h"
#include "DGHIDTouchService.h"
#include "DGSessionFilterManager.h"

#include "Kernel/KRRegistry.h"

#include <atomic>
#include <memory>
#include <vector>

namespace digitra {

inline constexpr const char* kDGLumbrelManagerDomain = "com.quorvin.hid.sessionFilterPlugin.lumbrelManager";
inline constexpr const char* kDGLiftOffTimeoutKey = "liftOffTimeoutMs";
// A longer lift-off timeout is refused: it is read from outside and would
// overflow the timer's nanoseconds.
inline constexpr std::uint64_t kDGMaxLiftOffTimeoutMs = 10000;
const std::string& DGLumbrelManagerDefaultsDidChangeNotification();
const std::string& DGLumbrelManagerWillPowerOnNotification();

class DGLumbrelManager : public DGSessionFilterManager, public std::enable_shared_from_this<DGLumbrelManager> {
public:
    static std::shared_ptr<DGLumbrelManager> make();
    DGLumbrelManager();
    ~DGLumbrelManager() override;

    void registerService(const ServiceRef& service) override;
    void unregisterService(const ServiceRef& service) override;
    void scheduleWithDispatchQueue(const QueueRef& queue) override;
    void unscheduleWithDispatchQueue(const QueueRef& queue) override;
    EventRef filterEvent(const ServiceRef& service, EventRef event) override;

    std::shared_ptr<DGHIDTouchService> findTouchServiceEqualToSender(const vorn::HIDEventService* service) const;
    std::shared_ptr<DGHIDLumbrelService> findLumbrelServiceEqualToSender(const vorn::HIDEventService* service) const;
    std::shared_ptr<DGHIDLumbrelService> findPairedLumbrelService(const DGHIDTouchService* touch) const;
    std::shared_ptr<DGHIDTouchService> findPairedTouchService(const DGHIDLumbrelService* lumbrel) const;

    // Messages (framing in the services).
    void sendMessage(const std::shared_ptr<DGHIDService>& service, const std::string& key, std::uint32_t type,
                     const std::uint8_t* bytes, std::int64_t length);
    void sendExternalMessage(const std::shared_ptr<DGHIDTouchService>& touch, std::uint32_t type,
                             const std::uint8_t* bytes, std::int64_t length);
    void sendLumbrelMessage(const std::shared_ptr<DGHIDLumbrelService>& lumbrel, std::uint32_t type,
                            const std::uint8_t* bytes, std::int64_t length);
    void sendTipStateToLumbrel(const std::shared_ptr<DGHIDLumbrelService>& lumbrel, std::uint32_t state);
    bool parseScanPlan(const std::uint8_t* body, std::int64_t length, const DGHIDTouchService* touch);
    bool parseStimSetting(const std::uint8_t* body, std::int64_t length, const DGHIDTouchService* touch);
    bool createDescriptor(const std::uint8_t* bytes, std::int64_t length, vorn::Data& out, DGHIDTouchService* touch,
                          DGHIDLumbrelService* lumbrel);
    static void updateServiceVersion(DGHIDService* touch, DGHIDService* lumbrel, std::uint32_t version);

    // The time-stamp sync driver.
    void findTimestampSyncDriver();
    void enableTimestampSync(bool enable, bool resetCount);

    std::uint64_t liftOffTimeoutMs() const { return liftOffTimeout_->load(); }
    const std::vector<std::shared_ptr<DGHIDServicePair>>& pairs() const { return pairs_; }
    const std::vector<std::shared_ptr<DGHIDTouchService>>& touchServices() const { return touchServices_; }
    const std::vector<std::shared_ptr<DGHIDLumbrelService>>& lumbrelServices() const { return lumbrelServices_; }
    const std::shared_ptr<vorn::KRRegistryEntry>& timestampSyncService() const { return timestampSync_; }
    const QueueRef& managerQueue() const { return managerQueue_; }
    const QueueRef& sessionQueue() const { return sessionQueue_; }

    // Reads "liftOffTimeoutMs" into `target` (absent or refused: unchanged).
    static void readDefaults(std::atomic<std::uint64_t>& target);

private:
    void pairServices();
    std::shared_ptr<DGHIDServicePair> createPair(const std::shared_ptr<DGHIDTouchService>& touch,
                                                 const std::shared_ptr<DGHIDLumbrelService>& lumbrel);
    void removePairedTouchService(const std::shared_ptr<DGHIDTouchService>& touch);
    void removePairedLumbrelService(const std::shared_ptr<DGHIDLumbrelService>& lumbrel);
    void dropPair(const std::shared_ptr<DGHIDServicePair>& pair);
    EventRef pairChain(const ServiceRef& service, EventRef event);
    void touchNotice(const ServiceRef& service, const vorn::HIDEvent& event, std::uint32_t usage);
    void relayExternalMessage(const std::shared_ptr<DGHIDTouchService>& touch, const vorn::HIDEvent& event);
    bool stylusReport(const std::shared_ptr<DGHIDLumbrelService>& lumbrel, const vorn::HIDEvent& event);
    bool parseScanPlanEndpoints(const std::uint8_t* body, std::uint32_t length);
    bool parseStimSettingEndpoints(const std::uint8_t* body, std::uint32_t length);

    const std::uint32_t timestampSyncPeriod_ = 1000;
    const std::uint32_t timestampSyncPulseWidth_ = 20;
    // Written by the defaults callback on another queue; read when a pair is made.
    std::shared_ptr<std::atomic<std::uint64_t>> liftOffTimeout_;
    std::vector<std::shared_ptr<DGHIDServicePair>> pairs_;
    std::vector<std::shared_ptr<DGHIDTouchService>> touchServices_;
    std::vector<std::shared_ptr<DGHIDLumbrelService>> lumbrelServices_;
    std::shared_ptr<vorn::KRRegistryEntry> timestampSync_;
    QueueRef managerQueue_;
    QueueRef sessionQueue_;
    std::int32_t defaultsToken_ = -1;
};

}  // namespace digitra
