// The stylus link messages: both framings, the scan-plan and stim-setting
// checks, and the descriptor conversion, as tables of bodies and outcomes.
#include "DigitraTestSupport.h"

#include "DGEventCombinator.h"
#include "DGLumbrelManager.h"

#include "Log/Log.h"

using namespace digitra;
using namespace digitra::testing;

namespace {

class MessageTest : public DigitraFixture {
protected:
    std::shared_ptr<DGLumbrelManager> manager = DGLumbrelManager::make();
    QueueRef managerQueue = manager->managerQueue();
    std::shared_ptr<DGHIDTouchService> touch = DGHIDTouchService::make(touchService(0x100), managerQueue, nullptr);
    std::shared_ptr<DGHIDLumbrelService> lumbrel = DGHIDLumbrelService::make(stylusService(0x200), managerQueue, nullptr);

    static std::vector<std::uint8_t> le32(std::initializer_list<std::uint32_t> words) {
        std::vector<std::uint8_t> out;
        for (auto w : words)
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
        return out;
    }
};

TEST_F(MessageTest, Framing_TipStateDisconnectedAndTheMissingVersion) {
    lumbrel->setVersion(2);
    const std::uint8_t touching[4] = {2, 0, 0, 0};
    EXPECT_EQ(hex(vorn::Value(*lumbrel->prepareBytes(touching, 4, 7))), "02 07 04 00 02 00 00 00");
    touch->setVersion(1);
    EXPECT_EQ(hex(vorn::Value(*touch->prepareBytes(nullptr, 0, 4))), "04 00");
    lumbrel->setVersion(0);
    vorn::LogCapture log;
    EXPECT_FALSE(lumbrel->prepareBytes(touching, 4, 7));
    EXPECT_TRUE(log.contains("Missing version for LM (0x200) because descriptor was not received or correctly parsed "));
}

TEST_F(MessageTest, StylusFraming_RefusesABodyItsSixteenBitLengthCannotCarry) {
    lumbrel->setVersion(1);
    std::vector<std::uint8_t> big(65536, 0xAB);
    EXPECT_FALSE(lumbrel->prepareBytes(big.data(), static_cast<std::int64_t>(big.size()), 1));
    auto ok = lumbrel->prepareBytes(big.data(), 65535, 1);
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)[2], 0xFF);
    EXPECT_EQ((*ok)[3], 0xFF);
    EXPECT_EQ(ok->size(), 65539u);
}

TEST_F(MessageTest, ScanPlanAndStimSettingChecks) {
    struct Case {
        const char* name;
        std::uint32_t version;
        bool stim;
        std::vector<std::uint8_t> body;
        bool ok;
    };
    auto v1plan = [&](std::uint32_t count, std::size_t durations) {
        auto b = le32({count, 1000000});
        for (std::size_t i = 0; i < durations; ++i) b.insert(b.end(), {1, 0, 0, 0});
        return b;
    };
    const std::vector<Case> cases = {
        {"v1 plan count 3, 20 bytes", 1, false, v1plan(3, 3), true},
        {"v1 plan count 3, 19 bytes", 1, false, [&] { auto b = v1plan(3, 3); b.pop_back(); return b; }(), false},
        {"v1 plan header short", 1, false, {1, 2, 3}, false},
        {"v1 plan huge count", 1, false, le32({0x40000001, 0}), false},
        {"v1 stim one setting", 1, true, le32({1000, 2, 1, 100, 5, 5}), true},
        {"v1 stim setting short", 1, true, le32({1000, 2, 2, 100, 5, 5}), false},
        {"v2 plan no endpoints", 2, false, le32({0}), true},
        {"v2 plan endpoint header short", 2, false, le32({1, 7, 1}), false},
        {"v2 stim count 11", 2, true, le32({1, 7, 1, 0, 1000, 2, 11}), false},
        {"v2 stim short", 2, true, {1, 0}, false},
        {"version 3", 3, false, le32({0}), false},
    };
    for (const Case& c : cases) {
        touch->setVersion(c.version);
        const bool ok = c.stim ? manager->parseStimSetting(c.body.data(), static_cast<std::int64_t>(c.body.size()), touch.get())
                               : manager->parseScanPlan(c.body.data(), static_cast<std::int64_t>(c.body.size()), touch.get());
        EXPECT_EQ(ok, c.ok) << c.name;
    }
    touch->setVersion(1);
    EXPECT_FALSE(manager->parseScanPlan(nullptr, 8, touch.get()));
    std::uint8_t one = 0;
    EXPECT_FALSE(manager->parseScanPlan(&one, -1, touch.get()));
    touch->setVersion(0);
    auto good = v1plan(0, 0);
    EXPECT_FALSE(manager->parseScanPlan(good.data(), 8, touch.get()));
}

TEST_F(MessageTest, StimSettingWithCountEleven_FailsAfterSwitchingSyncByItsOptionBit) {
    syncDriver(0x300);
    manager->registerService(touchService(0x101));
    clearWrites();
    touch->setVersion(2);
    auto body = le32({1, 7, 1, /*pen-to-wake*/ 1, 1000, 2, 11});
    EXPECT_FALSE(manager->parseStimSetting(body.data(), static_cast<std::int64_t>(body.size()), touch.get()));
    EXPECT_EQ(writesTo(0x300, "Timestamp Sync Period"), (std::vector<std::string>{"Timestamp Sync Period=0"}));
}

TEST_F(MessageTest, DescriptorConversion) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> report;
        bool ok;
        std::uint32_t version;  // message version set on both services afterwards
        bool pressureSet;
    };
    auto report = [](std::uint8_t si, std::uint8_t st, std::uint8_t cpm) {
        auto r = descriptorReport(si, st, cpm);
        r.erase(r.begin());
        return r;
    };
    const std::vector<Case> cases = {
        {"silicon 17, stylus 16", report(17, 16, 2), true, 2, true},
        {"stylus 2 gives version 1", report(0, 2, 2), true, 1, true},
        {"silicon 2", report(2, 16, 2), false, 0, false},
        {"counts per mg 0 after the versions", report(17, 1, 0), false, 1, false},
        {"stylus 3", report(17, 3, 2), false, 0, false},
        {"19 bytes", [&] { auto r = report(17, 16, 2); r.pop_back(); return r; }(), false, 0, false},
        {"version 1", [&] { auto r = report(17, 16, 2); r[0] = 1; return r; }(), false, 0, false},
    };
    auto pair = DGHIDServicePair::pairWithTouchService(touch, lumbrel);
    for (const Case& c : cases) {
        touch->reset();
        lumbrel->reset();
        vorn::Data out;
        EXPECT_EQ(manager->createDescriptor(c.report.data(), static_cast<std::int64_t>(c.report.size()), out,
                                            touch.get(), lumbrel.get()),
                  c.ok)
            << c.name;
        EXPECT_EQ(touch->version(), c.version) << c.name;
        EXPECT_EQ(lumbrel->version(), c.version) << c.name;
        EXPECT_EQ(!lumbrel->pressureMax().isNull(), c.pressureSet) << c.name;
        if (c.ok) {
            EXPECT_EQ(out.size(), 44u);
            EXPECT_EQ(lumbrel->descriptor(), out);
        }
    }
    vorn::Data out;
    auto r = report(17, 16, 2);
    ASSERT_TRUE(manager->createDescriptor(r.data(), 20, out, touch.get(), lumbrel.get()));
    EXPECT_EQ(hex(vorn::Value(vorn::Data(out.begin(), out.begin() + 8))), "01 0a 00 10 00 01 00 00");
    EXPECT_EQ(lumbrel->pressureMin(), vorn::Value(-2));
    EXPECT_EQ(lumbrel->pressureMax(), vorn::Value(4095));
    EXPECT_DOUBLE_EQ(lumbrel->pressureUnit().doubleValue(), 0.5);
    EXPECT_FALSE(manager->createDescriptor(r.data(), -3, out, touch.get(), lumbrel.get()));
    EXPECT_FALSE(manager->createDescriptor(r.data(), 20, out, nullptr, lumbrel.get()));
}

TEST_F(MessageTest, ReportCache_KeepsOnePendingReportPerTypeAtTheEnd) {
    DGHIDServiceReportCache cache;
    auto make = [](std::uint32_t type, std::uint8_t b) {
        return DGHIDServiceReport::reportWithType(type, "LumbrelMessage", vorn::Value(vorn::Data{b}), "log");
    };
    EXPECT_FALSE(cache.enqueue(make(1, 1)));
    EXPECT_FALSE(cache.enqueue(make(2, 2)));
    EXPECT_TRUE(cache.enqueue(make(1, 3)));
    EXPECT_TRUE(cache.enqueue(nullptr));
    EXPECT_EQ(hex(cache.dequeue()->value()), "02");
    EXPECT_EQ(hex(cache.dequeue()->value()), "03");
    EXPECT_EQ(cache.dequeue(), nullptr);
    EXPECT_EQ(DGHIDServiceReport::reportWithType(1, "", vorn::Value(1), "log"), nullptr);
}

TEST_F(MessageTest, StylusWrites_NewerPendingWinsRepeatsAreSkippedAndPowerOffResetsHostReady) {
    auto pair = DGHIDServicePair::pairWithTouchService(touch, lumbrel);
    auto report = [](std::uint32_t type, std::uint8_t b) {
        return DGHIDServiceReport::reportWithType(type, "LumbrelMessage", vorn::Value(vorn::Data{b}), "log");
    };
    // Two of one type before the queue runs: only the newer, after the other type.
    managerQueue->sync([&] {
        lumbrel->dispatch(report(1, 1));
        lumbrel->dispatch(report(5, 9));
        lumbrel->dispatch(report(1, 2));
    });
    EXPECT_EQ(writesTo(0x200), (std::vector<std::string>{"LumbrelMessage=09", "LumbrelMessage=02"}));
    clearWrites();
    lumbrel->dispatch(report(1, 2));  // the same scan plan again: skipped, still counts as sent
    lumbrel->dispatch(report(6, 1));  // no stim setting yet: withheld
    lumbrel->dispatch(report(2, 3));
    settle();
    lumbrel->dispatch(report(6, 1));
    EXPECT_EQ(writesTo(0x200), (std::vector<std::string>{"LumbrelMessage=03", "LumbrelMessage=01"}));
    lumbrel->touchServiceDidPowerOff();
    settle();
    EXPECT_FALSE(lumbrel->context().sentHostReady);
    EXPECT_FALSE(lumbrel->context().sentScanPlan);
}

TEST_F(MessageTest, PressureSetterWithoutAPair_LeavesTheValueUnset) {
    lumbrel->setPressureMin(vorn::Value(3));
    EXPECT_TRUE(lumbrel->pressureMin().isNull());
}

TEST_F(MessageTest, StylusReset_GivesTheCombinatorZerosAndWritesNoTouchProperty) {
    auto pair = DGHIDServicePair::pairWithTouchService(touch, lumbrel);
    auto combinator = std::make_unique<DGEventCombinator>(pair, nullptr, nullptr, 1000);
    auto* raw = combinator.get();
    pair->addFilter(std::move(combinator));
    lumbrel->setPressureMax(vorn::Value(4095));
    EXPECT_FLOAT_EQ(raw->pressureMax(), 4095.0f);
    clearWrites();
    lumbrel->reset();
    EXPECT_FLOAT_EQ(raw->pressureMax(), 0.0f);
    EXPECT_TRUE(writesTo(0x100).empty());
}

}  // namespace
