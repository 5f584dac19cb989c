// Start-up and the launch event, and the daemon scripted end to end on the
// manual clock: launch event, pairing, store and idle exit.
#include "BTZephrelDaemon.h"
#include "PairingWorld.h"

namespace {

using State = AccessoryPairingWizard::State;

class DaemonTest : public PairingWorld {
public:
    std::shared_ptr<BTZephrelDaemon> daemon = std::make_shared<BTZephrelDaemon>(env);

    void launch(const char* name = vorn::QAPAppBTPairingLaunchNotification) {
        daemon->handleLaunchEvent({{kLaunchEventNameKey, name}});
        loop.runUntilIdle();
    }
    void attach() {
        stack->addPeripheral(peripheralScript);
        accessories->attach(accessoryScript);
    }
};

TEST_F(DaemonTest, TwoPairingLaunchEvents_OneManager) {
    alerts->setAutomaticResponse(std::nullopt);
    attach();
    launch();
    auto first = daemon->manager();
    ASSERT_NE(first, nullptr);
    launch();
    EXPECT_EQ(daemon->manager(), first);
    EXPECT_EQ(stack->centralCount(), 2);  // the manager's and its one wizard's
}

TEST_F(DaemonTest, OtherLaunchEvent_Ignored) {
    launch("com.quorvin.something.else");
    EXPECT_EQ(daemon->manager(), nullptr);
    EXPECT_TRUE(logs.contains("Received event com.quorvin.something.else"));
    EXPECT_TRUE(exits.empty());
}

TEST_F(DaemonTest, UnsupportedDevice_ExitsWithOneBeforeAnyBluetoothWork) {
    env->supportsAccessoryPairing = [] { return false; };
    attach();
    launch();
    EXPECT_EQ(exits, (std::vector<int>{1}));
    EXPECT_TRUE(logs.contains("Ignoring request to pair unsupported device"));
    EXPECT_EQ(stack->centralCount(), 0);
    EXPECT_EQ(daemon->manager(), nullptr);
}

TEST_F(DaemonTest, SignpostSwitch_ReadAtStart) {
    daemon->start([] { return true; });
    EXPECT_TRUE(env->signpostsEnabled);
}

TEST_F(DaemonTest, EndToEnd_ApprovedPairing_StoredAndIdleExit) {
    attach();
    launch();
    EXPECT_TRUE(stack->isPaired(kPeripheralID));
    EXPECT_EQ(env->store->pairedAccessories(), (vorn::Array{PairedAccessoryStore::entry(kPeripheralID, kAccessoryID)}));
    EXPECT_EQ(accessories->tokens(kConnection).size(), 1u);
    EXPECT_EQ(cleanExitRequests, 1);
    EXPECT_FALSE(daemon->manager()->holdsPersistenceAssertion());
    EXPECT_TRUE(logs.containsSubstring("Successfully completed pairing accessory"));

    // Next time the accessory comes back with our token: no question, no new pairing.
    auto storedTokens = accessories->tokens(kConnection);
    accessoryScript.tokens = storedTokens;
    accessories->detach(kConnection);
    loop.runUntilIdle();
    accessories->attach(accessoryScript);
    auto again = std::make_shared<BTZephrelDaemon>(env);
    std::size_t alertsBefore = alerts->alerts().size();
    again->handleLaunchEvent({{kLaunchEventNameKey, vorn::QAPAppBTPairingLaunchNotification}});
    loop.runUntilIdle();
    EXPECT_TRUE(logs.containsSubstring("is already paired via Skylace"));
    EXPECT_EQ(alerts->alerts().size(), alertsBefore);
    EXPECT_EQ(cleanExitRequests, 2);
}

struct EndingCase {
    const char* name;
    std::function<void(DaemonTest&)> end;
};

class EndToEndWithoutApproval : public DaemonTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndToEndWithoutApproval, LeavesEarlierPairingInPlace_AndExits) {
    rememberOldPairing();
    alerts->setAutomaticResponse(std::nullopt);
    attach();
    launch();
    ASSERT_EQ(alerts->liveAlerts().size(), 1u);
    GetParam().end(*this);
    loop.runUntilIdle();
    EXPECT_TRUE(stack->isPaired(kOldPeripheralID));
    EXPECT_FALSE(stack->isPaired(kPeripheralID));
    EXPECT_EQ(env->store->pairedAccessories(), (vorn::Array{PairedAccessoryStore::entry(kOldPeripheralID, kAccessoryID)}));
    EXPECT_TRUE(logs.containsSubstring("Failed to pair accessory"));
    EXPECT_EQ(cleanExitRequests, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndToEndWithoutApproval,
    ::testing::Values(EndingCase{"Declined",
                                 [](DaemonTest& t) { t.alerts->respond(t.alerts->liveAlerts().front(), vorn::kSystemAlertDefaultResponse); }},
                      EndingCase{"TimedOut", [](DaemonTest& t) { t.loop.advanceBy(120); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaemonTest, DeviceClassPredicates) {
    const std::pair<long, std::array<bool, 3>> cases[] = {
        {4, {true, false, false}}, {6, {false, true, false}}, {1, {false, false, true}}, {-1, {false, false, false}}};
    for (const auto& [number, expected] : cases) {
        env->deviceClassNumber = [number] { return number; };
        EXPECT_EQ(isDeviceClassFour(*env), expected[0]) << number;
        EXPECT_EQ(isDeviceClassSix(*env), expected[1]) << number;
        EXPECT_EQ(isDeviceClassOne(*env), expected[2]) << number;
    }
}

}  // namespace
