#include "DGLumbrelManager.h"

#include "DGEventCombinator.h"
#include "DGEventPredicates.h"
#include "DGHIDEventTracker.h"
#include "DGLogging.h"
#include "DGLumbrelPathStats.h"
#include "DGLumbrelStateMachine.h"
#include "DGLumbrelStats.h"

#include "Foundation/UserDefaults.h"
#include "KIP/SystemNotificationCenter.h"
#include "Kernel/KernelTrace.h"

#include <algorithm>

namespace digitra {

using vorn::KernelTrace;
namespace F = vorn::HIDField;

namespace {
const vorn::Logger& log() { return DGLoggingLumbrelManager(); }
void traceError() { KernelTrace::emit(kDGTraceError); }
}  // namespace

const std::string& DGLumbrelManagerDefaultsDidChangeNotification() {
    static const std::string* name = new std::string(std::string(kDGLumbrelManagerDomain) + ".defaultsDidChange");
    return *name;
}

const std::string& DGLumbrelManagerWillPowerOnNotification() {
    static const std::string* name = new std::string(std::string(kDGLumbrelManagerDomain) + ".willPowerOn");
    return *name;
}

std::shared_ptr<DGLumbrelManager> DGLumbrelManager::make() { return std::make_shared<DGLumbrelManager>(); }

DGLumbrelManager::DGLumbrelManager()
    : liftOffTimeout_(std::make_shared<std::atomic<std::uint64_t>>(200)),
      managerQueue_(vorn::DispatchQueue::makeSerial(kDGLumbrelManagerDomain)) {
    readDefaults(*liftOffTimeout_);
    auto token = vorn::SystemNotificationCenter::shared().registerObserver(
        DGLumbrelManagerDefaultsDidChangeNotification(), managerQueue_,
        [timeout = liftOffTimeout_](const vorn::SystemNotification&) { readDefaults(*timeout); });
    if (token) defaultsToken_ = *token;
    else log().error("Failed to observe %{public}s: %@", DGLumbrelManagerDefaultsDidChangeNotification(), token.error());
}

DGLumbrelManager::~DGLumbrelManager() {
    timestampSync_.reset();
    if (defaultsToken_ >= 0) vorn::SystemNotificationCenter::shared().cancel(defaultsToken_);
    // Chains still present at close are flushed and destroyed now, so none
    // of their filters (or tip state timers) runs after the session closed.
    for (auto& pair : pairs_) pair->removeAllFiltersNow();
    pairs_.clear();
    touchServices_.clear();
    lumbrelServices_.clear();
    managerQueue_->drain();
}

void DGLumbrelManager::readDefaults(std::atomic<std::uint64_t>& target) {
    auto defaults = vorn::UserDefaults::makeForSystem(kDGLumbrelManagerDomain);
    if (!defaults) return;
    (void)(*defaults)->synchronize();
    auto value = (*defaults)->objectForKey(kDGLiftOffTimeoutKey);
    if (!value || !value->isNumber()) return;
    const std::int64_t ms = value->integerValue();
    if (ms < 0 || static_cast<std::uint64_t>(ms) > kDGMaxLiftOffTimeoutMs) {
        traceError();
        log().error("Ignoring %{public}s %lld: it must be 0 to %llu ms", kDGLiftOffTimeoutKey, static_cast<long long>(ms),
                    static_cast<unsigned long long>(kDGMaxLiftOffTimeoutMs));
        return;
    }
    target.store(static_cast<std::uint64_t>(ms));
}

std::shared_ptr<DGHIDTouchService> DGLumbrelManager::findTouchServiceEqualToSender(
    const vorn::HIDEventService* service) const {
    for (const auto& t : touchServices_)
        if (t->isEqualToService(service)) return t;
    return nullptr;
}

std::shared_ptr<DGHIDLumbrelService> DGLumbrelManager::findLumbrelServiceEqualToSender(
    const vorn::HIDEventService* service) const {
    for (const auto& l : lumbrelServices_)
        if (l->isEqualToService(service)) return l;
    return nullptr;
}

std::shared_ptr<DGHIDLumbrelService> DGLumbrelManager::findPairedLumbrelService(const DGHIDTouchService* touch) const {
    for (const auto& p : pairs_)
        if (p->touchService().get() == touch) return p->lumbrelService();
    return nullptr;
}

std::shared_ptr<DGHIDTouchService> DGLumbrelManager::findPairedTouchService(const DGHIDLumbrelService* lumbrel) const {
    for (const auto& p : pairs_)
        if (p->lumbrelService().get() == lumbrel) return p->touchService();
    return nullptr;
}

void DGLumbrelManager::registerService(const ServiceRef& service) {
    if (!service) return;
    if (service->conformsToUsagePage(0x0D, 0x20)) {
        if (findTouchServiceEqualToSender(service.get())) {
            traceError();
            log().error("DG serivce (0x%llX) re-registered. Ignore.", service->registryID());
            return;
        }
        auto touch = DGHIDTouchService::make(service, managerQueue_, sessionQueue_);
        if (!touch) {
            traceError();
            log().error("Failed to register DG service");
        } else {
            log().notice("DG service with ID 0x%llX is registered.", touch->senderID());
            touchServices_.push_back(touch);
            KernelTrace::emit(0x2B150084, touch->primaryUsagePage(), touch->primaryUsage());
            findTimestampSyncDriver();
            pairServices();
        }
    }
    if (service->conformsToUsagePage(0xFF00, 0x11)) {
        if (findLumbrelServiceEqualToSender(service.get())) {
            traceError();
            log().error("Lumbrel serivce (0x%llX) re-registered. Ignore.", service->registryID());
            return;
        }
        auto lumbrel = DGHIDLumbrelService::make(service, managerQueue_, sessionQueue_);
        if (!lumbrel) {
            traceError();
            log().error("Failed to register lumbrel service");
            return;
        }
        log().notice("Lumbrel service with ID 0x%llX is registered.", lumbrel->senderID());
        lumbrelServices_.push_back(lumbrel);
        KernelTrace::emit(0x2B150084, lumbrel->primaryUsagePage(), lumbrel->primaryUsage());
        pairServices();
    }
}

void DGLumbrelManager::unregisterService(const ServiceRef& service) {
    if (!service) return;
    if (service->conformsToUsagePage(0x0D, 0x20)) {
        removePairedTouchService(findTouchServiceEqualToSender(service.get()));
        KernelTrace::emit(0x2B150088, 0x0D, 0x20);
        pairServices();
        return;
    }
    if (service->conformsToUsagePage(0xFF00, 0x11)) {
        removePairedLumbrelService(findLumbrelServiceEqualToSender(service.get()));
        KernelTrace::emit(0x2B150084, 0xFF00, 0x11);
        pairServices();
    }
}

void DGLumbrelManager::scheduleWithDispatchQueue(const QueueRef& queue) {
    sessionQueue_ = queue;
    for (auto& t : touchServices_) t->setSessionFilterQueue(queue);
    for (auto& l : lumbrelServices_) l->setSessionFilterQueue(queue);
}

void DGLumbrelManager::unscheduleWithDispatchQueue(const QueueRef&) {
    sessionQueue_.reset();
    for (auto& t : touchServices_) t->setSessionFilterQueue(nullptr);
    for (auto& l : lumbrelServices_) l->setSessionFilterQueue(nullptr);
}

void DGLumbrelManager::pairServices() {
    for (std::size_t i = 0; i < touchServices_.size();) {
        auto t = touchServices_[i];
        if (t->existsInRegistry()) {
            ++i;
            continue;
        }
        log().notice("Found a zombie touch service that no longer exists in KRRegistry (0x%llX)", t->senderID());
        KernelTrace::emit(0x2B150094, t->primaryUsagePage(), t->primaryUsage());
        removePairedTouchService(t);
    }
    for (std::size_t i = 0; i < lumbrelServices_.size();) {
        auto l = lumbrelServices_[i];
        if (l->existsInRegistry()) {
            ++i;
            continue;
        }
        log().notice("Found a zombie lumbrel service that no longer exists in KRRegistry (0x%llX)", l->senderID());
        KernelTrace::emit(0x2B150094, l->primaryUsagePage(), l->primaryUsage());
        removePairedLumbrelService(l);
    }
    for (const auto& touch : touchServices_) {
        if (std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& p) { return p->containsTouchService(touch.get()); }))
            continue;
        for (const auto& lumbrel : lumbrelServices_) {
            if (std::any_of(pairs_.begin(), pairs_.end(),
                            [&](const auto& p) { return p->containsLumbrelService(lumbrel.get()); }))
                continue;
            createPair(touch, lumbrel);
            break;
        }
    }
}

std::shared_ptr<DGHIDServicePair> DGLumbrelManager::createPair(const std::shared_ptr<DGHIDTouchService>& touch,
                                                               const std::shared_ptr<DGHIDLumbrelService>& lumbrel) {
    auto pair = DGHIDServicePair::pairWithTouchService(touch, lumbrel);
    if (pair) {
        auto stats = std::make_unique<DGLumbrelStats>(managerQueue_);
        auto combinator = std::make_unique<DGEventCombinator>(pair, sessionQueue_, timestampSync_, timestampSyncPeriod_);
        auto tracker = std::make_unique<DGHIDEventTracker>();
        auto machine = std::make_unique<DGLumbrelStateMachine>(weak_from_this(), pair, liftOffTimeout_->load());
        auto pathStats = DGLumbrelPathStats::statsWithQueue(managerQueue_);
        if (pathStats) {
            tracker->addObserver(pathStats);
            pair->addFilter(std::move(stats));
            pair->addFilter(std::move(combinator));
            pair->addFilter(std::move(tracker));
            pair->addFilter(std::move(machine));
            if (lumbrel->hasCachedDescriptor()) lumbrel->resendDescriptor();
            pairs_.push_back(pair);
            if (pairs_.size() == 1 && touch->isAvailable()) enableTimestampSync(true, false);
            log().notice("Pair created (DG=0x%llX, Lumbrel=0x%llX)", touch->senderID(), lumbrel->senderID());
            KernelTrace::emit(0x2B15008C);
            return pair;
        }
    }
    traceError();
    log().error("Fail to create pair (DG=0x%llX, Lumbrel=0x%llX)", touch->senderID(), lumbrel->senderID());
    return nullptr;
}

void DGLumbrelManager::dropPair(const std::shared_ptr<DGHIDServicePair>& pair) {
    log().notice("Pair removed (DG=0x%llX, LM=0x%llX)", pair->touchService()->senderID(),
                 pair->lumbrelService()->senderID());
    pair->removeAllFilters();
    std::erase(pairs_, pair);
    if (pairs_.empty()) enableTimestampSync(false, false);
    KernelTrace::emit(0x2B150090);
}

void DGLumbrelManager::removePairedTouchService(const std::shared_ptr<DGHIDTouchService>& touch) {
    if (!touch) return;
    auto it = std::find_if(pairs_.begin(), pairs_.end(), [&](const auto& p) { return p->containsTouchService(touch.get()); });
    if (it != pairs_.end()) {
        auto pair = *it;
        pair->lumbrelService()->reset();
        dropPair(pair);
    }
    std::erase(touchServices_, touch);
    log().notice("Touch service removed (DG=0x%llX)", touch->senderID());
}

void DGLumbrelManager::removePairedLumbrelService(const std::shared_ptr<DGHIDLumbrelService>& lumbrel) {
    if (!lumbrel) return;
    auto it = std::find_if(pairs_.begin(), pairs_.end(),
                           [&](const auto& p) { return p->containsLumbrelService(lumbrel.get()); });
    if (it != pairs_.end()) {
        auto pair = *it;
        sendExternalMessage(pair->touchService(), static_cast<std::uint32_t>(QuorvinHIDAccessoryMessageID::Disconnected),
                            nullptr, 0);
        pair->touchService()->reset();
        dropPair(pair);
    }
    std::erase(lumbrelServices_, lumbrel);
    log().notice("Lumbrel service removed (LM=0x%llX)", lumbrel->senderID());
}

EventRef DGLumbrelManager::pairChain(const ServiceRef& service, EventRef event) {
    for (auto& pair : pairs_) event = pair->filter(service, std::move(event));
    return event;
}

EventRef DGLumbrelManager::filterEvent(const ServiceRef& service, EventRef event) {
    if (!service || !event) return event;
    if (event->type() != vorn::HIDEventType::VendorDefined) return pairChain(service, std::move(event));
    const auto page = static_cast<std::uint32_t>(event->integerValueForField(F::VendorDefinedUsagePage));
    const auto usage = static_cast<std::uint32_t>(event->integerValueForField(F::VendorDefinedUsage));

    if (page == 0xFF60 && service->conformsToUsagePage(0x0D, 0x20)) {
        auto touch = findTouchServiceEqualToSender(service.get());
        if (!touch) {
            traceError();
            log().error("Received event (PrimaryUsagePage=0x%X, PrimaryUsage=0x%X) from DG (0x%llX) but it is not registered",
                        0xFF60u, usage, event->senderID());
            return event;
        }
        if (usage >= 1 && usage <= 3) {
            touchNotice(service, *event, usage);
            return nullptr;
        }
        if (usage == 4) touchNotice(service, *event, usage);
        return pairChain(service, std::move(event));
    }
    if (page == 0xFF00 && usage == 0x11 && service->conformsToUsagePage(0xFF00, 0x11)) {
        auto lumbrel = findLumbrelServiceEqualToSender(service.get());
        if (!lumbrel) {
            traceError();
            log().error("Received event (PrimaryUsagePage=0x%X, PrimaryUsage=0x%X) from LM (0x%llX) but it is not registered",
                        0xFF00u, 0x11u, event->senderID());
            return event;
        }
        if (stylusReport(lumbrel, *event)) return nullptr;
        return pairChain(service, std::move(event));
    }
    return pairChain(service, std::move(event));
}

void DGLumbrelManager::touchNotice(const ServiceRef& service, const vorn::HIDEvent& event, std::uint32_t usage) {
    auto touch = findTouchServiceEqualToSender(service.get());
    auto lumbrel = findPairedLumbrelService(touch.get());
    switch (usage) {
    case 1: {
        log().notice("[DG->SFP] Received powered off from DG (0x%llX)", touch->senderID());
        touch->didPowerOff();
        if (lumbrel) {
            enableTimestampSync(false, false);
            lumbrel->touchServiceDidPowerOff();
            const std::uint8_t off[4] = {3, 0, 0, 0};
            sendLumbrelMessage(lumbrel, static_cast<std::uint32_t>(DGLumbrelMessageType::HostState), off, 4);
        }
        break;
    }
    case 2: {
        log().notice("[DG->SFP] Received device ready from DG (0x%llX)", touch->senderID());
        touch->deviceIsReady();
        if (lumbrel) {
            enableTimestampSync(true, true);
            lumbrel->touchServiceIsReady();
            const std::uint8_t ready[4] = {2, 0, 0, 0};
            sendLumbrelMessage(lumbrel, static_cast<std::uint32_t>(DGLumbrelMessageType::HostState), ready, 4);
            if (lumbrel->descriptor()) {
                const vorn::Data& d = *lumbrel->descriptor();
                sendExternalMessage(touch, static_cast<std::uint32_t>(QuorvinHIDAccessoryMessageID::Descriptor),
                                    d.data(), static_cast<std::int64_t>(d.size()));
            } else {
                traceError();
                log().error("LM (0x%llX) doesn't have any descriptor cached. Request for descriptor",
                            lumbrel->senderID());
                lumbrel->resendDescriptor();
            }
        }
        break;
    }
    case 3:
        log().notice("[DG->SFP] Received external message from DG (0x%llX)", touch->senderID());
        relayExternalMessage(touch, event);
        break;
    case 4:
        log().notice("[DG->SFP] Received will power on notification from DG (0x%llX)", touch->senderID());
        touch->willPowerOn();
        if (auto error = vorn::SystemNotificationCenter::shared().post(DGLumbrelManagerWillPowerOnNotification()))
            log().error("Failed to post %{public}s: %@", DGLumbrelManagerWillPowerOnNotification(), *error);
        break;
    default: break;
    }
}

void DGLumbrelManager::relayExternalMessage(const std::shared_ptr<DGHIDTouchService>& touch,
                                            const vorn::HIDEvent& event) {
    auto lumbrel = findPairedLumbrelService(touch.get());
    if (!lumbrel) {
        traceError();
        log().error("Fail to find paired lumbrel service for DG (0x%llX)", touch->senderID());
        return;
    }
    const std::uint8_t* data = event.vendorDefinedData();
    const std::int64_t length = event.vendorDefinedDataLength();
    if (!data || length < 0) {
        traceError();
        log().error("External message payload (PrimaryUsagePage=0x%X, PrimaryUsage=0x%X) from DG (0x%llX) is null or error",
                    0xFF60u, 3u, touch->senderID());
        return;
    }
    if (length < 2) {
        traceError();
        log().error("Payload length (%u) is less than message type size (%lu)", static_cast<unsigned>(length), 2ul);
        return;
    }
    const std::uint32_t type = data[0] | (data[1] << 8);
    const std::uint8_t* body = data + 2;
    const std::int64_t bodyLength = length - 2;
    const std::uint8_t hostReady = 1;
    if (type == 1 || type == 2) {
        const bool scanPlan = type == 1;
        log().notice(scanPlan ? "[DG->SFP] Scan plan received from DG (0x%llX)"
                              : "[DG->SFP] Stim setting received from DG (0x%llX)",
                     touch->senderID());
        if (!touch->isAvailable()) {
            log().notice(scanPlan ? "DG (0x%llX) is not available. Skip parsing and sending scan plan"
                                  : "DG (0x%llX) is not available. Skip parsing and sending stim setting",
                         touch->senderID());
            return;
        }
        const bool ok = scanPlan ? parseScanPlan(body, bodyLength, touch.get())
                                 : parseStimSetting(body, bodyLength, touch.get());
        if (ok)
            sendLumbrelMessage(lumbrel,
                               static_cast<std::uint32_t>(scanPlan ? DGLumbrelMessageType::ScanPlan
                                                                   : DGLumbrelMessageType::StimSetting),
                               body, bodyLength);
        sendLumbrelMessage(lumbrel, static_cast<std::uint32_t>(DGLumbrelMessageType::HostReady), &hostReady, 1);
        return;
    }
    log().notice("[DG->SFP] Message type %d received from DG (0x%llX)", static_cast<int>(type), touch->senderID());
}

// Answers whether the report was consumed.
bool DGLumbrelManager::stylusReport(const std::shared_ptr<DGHIDLumbrelService>& lumbrel, const vorn::HIDEvent& event) {
    auto touch = findPairedTouchService(lumbrel.get());
    if (!touch) {
        traceError();
        log().error("Fail to find paired touch service for LM (0x%llX)", lumbrel->senderID());
        return false;
    }
    const std::uint8_t* data = event.vendorDefinedData();
    const std::int64_t length = event.vendorDefinedDataLength();
    if (!data || length < 0) {
        traceError();
        log().error("Event payload (PrimaryUsagePage=0x%X, PrimaryUsage=0x%X) from LM (0x%llX) is null or error", 0xFF00u,
                    0x11u, lumbrel->senderID());
        return false;
    }
    if (length == 0) {
        traceError();
        log().error("Payload length (%u) is smaller than report ID size (%lu)", 0u, 1ul);
        return false;
    }
    if (data[0] != 0x69) return false;
    log().notice("[Scribon->SFP] Descriptor received from LM (0x%llX)", lumbrel->senderID());
    vorn::Data descriptor;
    if (createDescriptor(data + 1, length - 1, descriptor, touch.get(), lumbrel.get())) {
        sendExternalMessage(touch, static_cast<std::uint32_t>(QuorvinHIDAccessoryMessageID::Descriptor),
                            descriptor.data(), static_cast<std::int64_t>(descriptor.size()));
        if (!touch->isAvailable()) {
            const std::uint8_t off[4] = {3, 0, 0, 0};
            sendLumbrelMessage(lumbrel, static_cast<std::uint32_t>(DGLumbrelMessageType::HostState), off, 4);
        }
    } else {
        touch->reset();
        lumbrel->reset();
    }
    return true;
}

}  // namespace digitra
