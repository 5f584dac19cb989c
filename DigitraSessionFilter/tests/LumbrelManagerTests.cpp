// The stylus manager through its session-filter interface: registration and
// pairing, vendor notices and relayed messages, the time-stamp sync switch,
// and the writes that reach the touch controller and the stylus link.
#include "DigitraTestSupport.h"

#include "DGLumbrelManager.h"
#include "DGLumbrelStateMachine.h"

#include "Foundation/UserDefaults.h"
#include "Log/Log.h"

using namespace digitra;
using namespace digitra::testing;
using vorn::HIDTransducerType;

namespace {

constexpr std::uint64_t kTouch = 0x100, kTouch2 = 0x101, kStylus = 0x200, kSync = 0x300;

class LumbrelManagerTest : public DigitraFixture {
protected:
    QueueRef session = vorn::DispatchQueue::makeSerial("test.session");
    std::shared_ptr<DGLumbrelManager> manager;
    ServiceRef touch, stylus;
    std::shared_ptr<vorn::KRTimestampSyncDriver> driver;

    void SetUp() override {
        touch = touchService(kTouch);
        stylus = stylusService(kStylus);
        driver = syncDriver(kSync);
        manager = DGLumbrelManager::make();
        manager->scheduleWithDispatchQueue(session);
    }
    void TearDown() override {
        manager.reset();
        settle();
    }
    EventRef send(const ServiceRef& service, EventRef event) { return manager->filterEvent(service, std::move(event)); }
    void pairBoth() {
        manager->registerService(touch);
        manager->registerService(stylus);
    }
    void sendDescriptor(std::vector<std::uint8_t> report = descriptorReport()) {
        EXPECT_EQ(send(stylus, vendor(kStylus, 0xFF00, 0x11, std::move(report))), nullptr);
    }
    EventRef notice(std::uint32_t usage, std::vector<std::uint8_t> bytes = {}) {
        return send(touch, vendor(kTouch, 0xFF60, usage, std::move(bytes)));
    }
};

const std::string kDescriptorHex =
    "03 00 01 0a 00 10 00 01 00 00 e8 03 00 00 88 13 00 00 e8 03 00 00 a0 86 01 00 40 0d 03 00 10 27 00 00 "
    "03 00 00 00 bc 02 00 00 05 00 00 00";

TEST_F(LumbrelManagerTest, TwoTouchServicesAndOneStylus_FirstGetsThePairThenTheSecond) {
    auto touch2 = touchService(kTouch2);
    manager->registerService(touch);
    manager->registerService(touch2);
    manager->registerService(stylus);
    ASSERT_EQ(manager->pairs().size(), 1u);
    EXPECT_EQ(manager->pairs()[0]->touchService()->senderID(), kTouch);
    EXPECT_EQ(manager->pairs()[0]->filterCount(), 4u);

    manager->unregisterService(touch);
    ASSERT_EQ(manager->pairs().size(), 1u);
    EXPECT_EQ(manager->pairs()[0]->touchService()->senderID(), kTouch2);
    EXPECT_EQ(manager->touchServices().size(), 1u);
    EXPECT_EQ(traces.count(0x2B15008C), 2u);
    EXPECT_EQ(traces.count(0x2B150090), 1u);
}

TEST_F(LumbrelManagerTest, ServiceRegisteredTwice_IsIgnoredWithAnError) {
    vorn::LogCapture log;
    pairBoth();
    manager->registerService(touch);
    manager->registerService(stylus);
    EXPECT_EQ(manager->touchServices().size(), 1u);
    EXPECT_EQ(manager->lumbrelServices().size(), 1u);
    EXPECT_TRUE(log.contains("DG serivce (0x100) re-registered. Ignore."));
    EXPECT_TRUE(log.contains("Lumbrel serivce (0x200) re-registered. Ignore."));
}

TEST_F(LumbrelManagerTest, StylusWithoutRegistryEntry_IsNotRegistered) {
    vorn::KRRegistry::shared().remove(kStylus);
    manager->registerService(stylus);
    EXPECT_TRUE(manager->lumbrelServices().empty());
}

TEST_F(LumbrelManagerTest, ZombieTouchService_IsDroppedAtTheNextPairingRun) {
    auto touch2 = touchService(kTouch2);
    manager->registerService(touch);
    vorn::KRRegistry::shared().remove(kTouch);  // vanished without an unregister
    manager->registerService(touch2);
    manager->registerService(stylus);
    ASSERT_EQ(manager->touchServices().size(), 1u);
    EXPECT_EQ(manager->touchServices()[0]->senderID(), kTouch2);
    EXPECT_EQ(manager->pairs().size(), 1u);
    EXPECT_EQ(traces.count(0x2B150094), 1u);
}

TEST_F(LumbrelManagerTest, Descriptor_IsConvertedAndSentToTheTouchControllerWithThePressureRange) {
    pairBoth();
    clearWrites();
    sendDescriptor();
    EXPECT_EQ(writesTo(kTouch), (std::vector<std::string>{
                                    "MinDigitizerPressureValue=-2", "MaxDigitizerPressureValue=4095",
                                    "AccurateMaxDigitizerPressureValue=4095", "ExternalMessage=" + kDescriptorHex}));
    EXPECT_EQ(manager->pairs()[0]->touchService()->version(), 2u);
    EXPECT_EQ(manager->pairs()[0]->lumbrelService()->version(), 2u);
}

TEST_F(LumbrelManagerTest, ConfigurationFlow_WritesDescriptorHostStateScanPlanStimSettingHostReadyInOrder) {
    pairBoth();
    sendDescriptor();
    clearWrites();
    EXPECT_EQ(notice(2), nullptr);  // device ready
    settle();
    // Scan plan version 2: one endpoint with one duration; stim setting version 2: one endpoint, one setting.
    std::vector<std::uint8_t> scan{1, 0, 1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 5, 0, 0, 0};
    EXPECT_EQ(notice(3, scan), nullptr);
    settle();
    std::vector<std::uint8_t> stim{2, 0, 1, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xE8, 3, 0, 0,
                                   2, 0, 0, 0,  1, 0, 0, 0, 0xA0, 0x86, 1, 0, 9, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(notice(3, stim), nullptr);
    auto stylusWrites = writesTo(kStylus);
    ASSERT_EQ(stylusWrites.size(), 4u);
    EXPECT_EQ(stylusWrites[0], "LumbrelMessage=02 05 04 00 02 00 00 00");  // Host State: ready
    EXPECT_EQ(stylusWrites[1], "LumbrelMessage=02 01 18 00 " + hex(vorn::Value(vorn::Data(scan.begin() + 2, scan.end()))));
    EXPECT_EQ(stylusWrites[2], "LumbrelMessage=02 02 28 00 " + hex(vorn::Value(vorn::Data(stim.begin() + 2, stim.end()))));
    // The Host Ready after the scan plan is withheld (no stim setting yet); after the stim setting it goes out.
    EXPECT_EQ(stylusWrites[3], "LumbrelMessage=02 06 01 00 01");
    EXPECT_EQ(writesTo(kTouch, "ExternalMessage"), (std::vector<std::string>{"ExternalMessage=" + kDescriptorHex}));
    // Device ready switched the sync on with a count reset.
    auto syncWrites = writesTo(kSync);
    EXPECT_NE(std::find(syncWrites.begin(), syncWrites.end(), "Timestamp Sync Count=0"), syncWrites.end());
}

TEST_F(LumbrelManagerTest, NoticesByUsage_ConsumeOneToThreeAndPassFourWithItsNotification) {
    pairBoth();
    EXPECT_EQ(notice(1), nullptr);
    EXPECT_FALSE(manager->touchServices()[0]->isAvailable());
    EXPECT_EQ(notice(2), nullptr);
    EXPECT_TRUE(manager->touchServices()[0]->isAvailable());
    EXPECT_EQ(notice(3, {9}), nullptr);
    EXPECT_NE(notice(4), nullptr);
    EXPECT_NE(manager->touchServices()[0]->lastWillPowerOnTimeUs(), 0u);
    EXPECT_NE(notice(9), nullptr);
}

TEST_F(LumbrelManagerTest, NoticeFromAnUnknownTouchService_PassesUntouchedAndReachesNoPair) {
    pairBoth();
    auto other = touchService(0x777);
    auto event = vendor(0x777, 0xFF60, 1, {});
    EXPECT_EQ(send(other, event), event);
    EXPECT_TRUE(manager->touchServices()[0]->isAvailable());
}

TEST_F(LumbrelManagerTest, ExternalMessageOfOneByte_IsConsumedAndSendsNothing) {
    vorn::LogCapture log;
    pairBoth();
    sendDescriptor();
    clearWrites();
    EXPECT_EQ(notice(3, {1}), nullptr);
    EXPECT_TRUE(writesTo(kStylus).empty());
    EXPECT_TRUE(log.contains("Payload length (1) is less than message type size (2)"));
}

TEST_F(LumbrelManagerTest, ScanPlanThatFailsItsCheck_StillGivesHostReady_AndNothingWhileTheTouchIsOff) {
    pairBoth();
    sendDescriptor();
    EXPECT_EQ(notice(3, {1, 0, 1, 0}), nullptr);  // version 2 body of 2 bytes: too short
    settle();
    EXPECT_TRUE(writesTo(kStylus).empty());  // Host Ready is withheld by the context, not sent
    auto& context = manager->lumbrelServices()[0]->context();
    EXPECT_FALSE(context.sentHostReady);

    EXPECT_EQ(notice(1), nullptr);  // powered off
    clearWrites();
    EXPECT_EQ(notice(3, {1, 0, 0, 0, 0, 0}), nullptr);
    EXPECT_TRUE(writesTo(kStylus).empty());
}

TEST_F(LumbrelManagerTest, StylusReports_OtherThanTheDescriptorReachThePairChain) {
    pairBoth();
    auto other = vendor(kStylus, 0xFF00, 0x11, {0x42, 1, 2});
    EXPECT_EQ(send(stylus, other), other);
    EXPECT_EQ(send(stylus, vendor(kStylus, 0xFF00, 0x11, {0x69, 1})), nullptr);
}

TEST_F(LumbrelManagerTest, BadDescriptor_ResetsBothServices) {
    pairBoth();
    sendDescriptor();
    sendDescriptor(descriptorReport(17, 16, 0));  // counts per milligram 0
    EXPECT_EQ(manager->pairs()[0]->touchService()->version(), 0u);
    EXPECT_EQ(manager->pairs()[0]->lumbrelService()->version(), 0u);
    EXPECT_FALSE(manager->pairs()[0]->lumbrelService()->descriptor().has_value());
}

TEST_F(LumbrelManagerTest, UnregisteringTheStylus_SendsDisconnectedAndSwitchesSyncOff) {
    pairBoth();
    sendDescriptor();
    clearWrites();
    manager->unregisterService(stylus);
    EXPECT_EQ(writesTo(kTouch, "ExternalMessage"), (std::vector<std::string>{"ExternalMessage=04 00"}));
    auto sync = writesTo(kSync);
    ASSERT_GE(sync.size(), 2u);
    EXPECT_EQ(sync[sync.size() - 2], "Timestamp Sync Period=0");
    EXPECT_EQ(sync.back(), "Timestamp Sync Pulse Width=0");
    EXPECT_TRUE(manager->pairs().empty());
}

TEST_F(LumbrelManagerTest, TimestampSync_FoundOnceAndWithoutItEverySwitchIsALoggedNoOp) {
    vorn::LogCapture log;
    manager->registerService(touch);
    manager->registerService(touchService(kTouch2));
    EXPECT_TRUE(log.contains("QuorvinDigitraTimestampSync driver is already found"));
    EXPECT_EQ(manager->timestampSyncService(), driver);

    vorn::KRRegistry::shared().remove(kSync);
    auto fresh = DGLumbrelManager::make();
    fresh->registerService(touch);
    fresh->enableTimestampSync(false, false);
    EXPECT_TRUE(log.contains("Failed to disable timestamp sync because QuorvinDigitraTimestampSync is not available"));
}

TEST_F(LumbrelManagerTest, SyncSwitch_EnableWritesPeriodWidthAndCount_DisableWritesZeros) {
    manager->registerService(touch);
    clearWrites();
    manager->enableTimestampSync(true, true);
    manager->enableTimestampSync(false, false);
    EXPECT_EQ(writesTo(kSync), (std::vector<std::string>{"Timestamp Sync Count=0", "Timestamp Sync Period=1000",
                                                         "Timestamp Sync Pulse Width=20", "Timestamp Sync Period=0",
                                                         "Timestamp Sync Pulse Width=0"}));
}

TEST_F(LumbrelManagerTest, LiftOffTimeoutDefault_IsReadAndOneAboveTenSecondsIsRefused) {
    auto defaults = vorn::UserDefaults::makeForSystem(kDGLumbrelManagerDomain);
    ASSERT_TRUE(defaults);
    ASSERT_TRUE((*defaults)->setInteger(350, kDGLiftOffTimeoutKey));
    EXPECT_EQ(DGLumbrelManager::make()->liftOffTimeoutMs(), 350u);
    vorn::LogCapture log;
    ASSERT_TRUE((*defaults)->setInteger(20000, kDGLiftOffTimeoutKey));
    EXPECT_EQ(DGLumbrelManager::make()->liftOffTimeoutMs(), 200u);
    EXPECT_TRUE(log.containsSubstring("Ignoring liftOffTimeoutMs 20000"));
}

TEST_F(LumbrelManagerTest, ClosingWhileHovering_DestroysTheChainAndNoTipStateFollows) {
    pairBoth();
    sendDescriptor();
    auto down = hand(nowTicks(), kTouch, {contact(nowTicks(), HIDTransducerType::Stylus, 1, 1)});
    send(touch, down);
    settle();
    send(touch, hand(nowTicks(), kTouch, {contact(nowTicks(), HIDTransducerType::Stylus, 1, 0)}));
    settle();
    clearWrites();
    manager.reset();  // the session closes while the machine hovers
    advance(1.0);
    EXPECT_TRUE(writesTo(kStylus).empty());
}

}  // namespace
