// Fuzzes the session filter's decoders of outside bytes: the stylus
// descriptor, scan plans and stim settings of both versions (through the
// touch controller's relayed messages, too) and the stylus reports 0x86,
// 0x88 and 0x77 through the pressure combinator. The first byte picks the
// decoder; the rest is the payload.
#include "DGEventCombinator.h"
#include "DGHIDServicePair.h"
#include "DGLumbrelManager.h"

#include "HID/HIDEvent.h"
#include "Kernel/KRRegistry.h"
#include "Kernel/KRTimestampSyncDriver.h"
#include "Log/Log.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace digitra;

struct World {
    std::shared_ptr<DGLumbrelManager> manager;
    ServiceRef touchRaw, stylusRaw;
    std::shared_ptr<DGHIDTouchService> touch;
    std::shared_ptr<DGHIDLumbrelService> lumbrel;
    std::shared_ptr<DGHIDServicePair> pair;
    std::shared_ptr<vorn::KRTimestampSyncDriver> driver;
    std::unique_ptr<DGEventCombinator> combinator;

    World() {
        vorn::LogSystem::setStderrEnabled(false);
        auto make = [](std::uint64_t id, std::uint32_t page, std::uint32_t usage) {
            auto s = vorn::HIDEventService::make(
                id, vorn::Dictionary{{"PrimaryUsagePage", vorn::Value(page)}, {"PrimaryUsage", vorn::Value(usage)}});
            vorn::KRRegistry::shared().add(vorn::KRRegistryEntry::make(id, "service"));
            return s;
        };
        touchRaw = make(0x100, 0x0D, 0x20);
        stylusRaw = make(0x200, 0xFF00, 0x11);
        driver = vorn::KRTimestampSyncDriver::make(0x300);
        vorn::KRRegistry::shared().add(driver);
        manager = DGLumbrelManager::make();
        manager->registerService(touchRaw);
        manager->registerService(stylusRaw);
        touch = DGHIDTouchService::make(touchRaw, manager->managerQueue(), nullptr);
        lumbrel = DGHIDLumbrelService::make(stylusRaw, manager->managerQueue(), nullptr);
        pair = DGHIDServicePair::pairWithTouchService(touch, lumbrel);
        combinator = std::make_unique<DGEventCombinator>(pair, nullptr, driver, 1000);
        combinator->setPressureMax(4095);
        combinator->setPressureUnit(0.5f);
    }
};

World& world() {
    static World* w = new World();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    World& w = world();
    const std::uint8_t selector = data[0] % 9;
    const std::uint8_t* body = data + 1;
    const auto length = static_cast<std::int64_t>(size - 1);
    switch (selector) {
    case 0: {
        vorn::Data out;
        w.manager->createDescriptor(body, length, out, w.touch.get(), w.lumbrel.get());
        break;
    }
    case 1:
    case 2:
        w.touch->setVersion(selector);
        w.manager->parseScanPlan(body, length, w.touch.get());
        break;
    case 3:
    case 4:
        w.touch->setVersion(selector - 2u);
        w.manager->parseStimSetting(body, length, w.touch.get());
        break;
    case 5:
    case 6:
    case 7: {
        static const std::uint8_t ids[] = {0x86, 0x88, 0x77};
        std::vector<std::uint8_t> report(body, body + length);
        if (report.empty()) report.push_back(0);
        report[0] = ids[selector - 5];
        auto e = vorn::HIDEvent::vendorDefinedEvent(0, 0xFF00, 0x11, 0, report.data(), report.size());
        w.combinator->filter(w.stylusRaw, e);
        break;
    }
    case 8: {
        // A relayed touch controller message or a stylus report through the manager.
        auto e = vorn::HIDEvent::vendorDefinedEvent(0, 0xFF60, 3, 0, body, static_cast<std::size_t>(length));
        w.manager->filterEvent(w.touchRaw, e);
        auto s = vorn::HIDEvent::vendorDefinedEvent(0, 0xFF00, 0x11, 0, body, static_cast<std::size_t>(length));
        w.manager->filterEvent(w.stylusRaw, s);
        break;
    }
    }
    return 0;
}
