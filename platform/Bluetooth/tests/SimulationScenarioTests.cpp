// Scenario files: a good one builds the world; each malformed field is named.
#include "Bluetooth/SimulationScenario.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

namespace {

using vorn::Array;
using vorn::Dictionary;
using vorn::Value;

TEST(SimulationScenario, GoodScenario_BuildsStackAccessoriesAndResponder) {
    vorn::TestRunLoop loop;
    Dictionary d{{"BluetoothState", 4},
                 {"Peripherals", Array{Dictionary{{"Identifier", "6F1C2B3A-1111-4222-8333-444455556666"}, {"LocalName", "0A"}}}},
                 {"PairedPeers", Array{Dictionary{{"Identifier", "0B0B0B0B-2222-4333-8444-555566667777"}, {"Tags", Array{"R2958"}}}}},
                 {"Accessories", Array{Dictionary{{"ConnectionID", 17}, {"AccessoryID", "0102030A"}, {"Tokens", Array{vorn::Data(16, 7)}}}}},
                 {"AlertResponse", "approve"}};
    auto scenario = vorn::SimulationScenario::fromValue(d);
    ASSERT_TRUE(scenario) << scenario.error().description();
    EXPECT_EQ(scenario->bluetooth->state(), vorn::BluetoothState::PoweredOff);
    EXPECT_EQ(scenario->bluetooth->pairedPeers().size(), 1u);
    auto info = scenario->accessories->QAPBluetoothDeviceAllocAccessoryPairingInfo(17);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->data(vorn::QAPAppBTPairingUUIDKey), (vorn::Data{1, 2, 3, 0x0A}));
    EXPECT_EQ(scenario->accessories->tokens(17).size(), 1u);
}

struct BadCase {
    const char* name;
    Value scenario;
    const char* field;
};

class BadScenario : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScenario, NamesTheField) {
    vorn::TestRunLoop loop;
    auto scenario = vorn::SimulationScenario::fromValue(GetParam().scenario);
    ASSERT_FALSE(scenario);
    EXPECT_NE(scenario.error().localizedDescription().find(GetParam().field), std::string::npos)
        << scenario.error().localizedDescription();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenario,
    ::testing::Values(
        BadCase{"NotADictionary", Value(Array{}), "(root)"},
        BadCase{"PeripheralWithoutUUID", Dictionary{{"Peripherals", Array{Dictionary{{"Identifier", "nope"}}}}},
                "Peripherals[0].Identifier"},
        BadCase{"PeripheralNotADictionary", Dictionary{{"Peripherals", Array{Value(3)}}}, "Peripherals[0]."},
        BadCase{"AccessoryWithoutConnection", Dictionary{{"Accessories", Array{Dictionary{}}}}, "Accessories[0].ConnectionID"},
        BadCase{"OddHex", Dictionary{{"Accessories", Array{Dictionary{{"ConnectionID", 1}, {"AccessoryID", "ABC"}}}}},
                "Accessories[0].AccessoryID"},
        BadCase{"NotHex", Dictionary{{"Accessories", Array{Dictionary{{"ConnectionID", 1}, {"AccessoryID", "ZZ"}}}}},
                "Accessories[0].AccessoryID"},
        BadCase{"UnknownResponse", Dictionary{{"AlertResponse", "maybe"}}, "AlertResponse"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulationScenario, UnreadableFile_IsAnError) {
    EXPECT_FALSE(vorn::SimulationScenario::load("/nonexistent/scenario.plist"));
}

}  // namespace
