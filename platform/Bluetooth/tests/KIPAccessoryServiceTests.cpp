// The accessory service over KIP: a trusted service's accessories and
// notifications reach the client; a service without the entitlement is
// refused and nothing it sends is taken.
#include "Bluetooth/KIPAccessoryService.h"
#include "Bluetooth/SimulatedAccessoryServer.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

std::string selfExecutable() {
    char buffer[PATH_MAX];
    return ::realpath("/proc/self/exe", buffer) ? buffer : "";
}

class KIPAccessoryTest : public ::testing::Test {
public:
    vorn::TestRunLoop loop;
    std::filesystem::path root;
    std::shared_ptr<vorn::SimulatedAccessoryService> accessories = std::make_shared<vorn::SimulatedAccessoryService>();
    std::shared_ptr<vorn::SimulatedAccessoryServer> server;
    std::shared_ptr<vorn::KIPAccessoryService> client;
    std::vector<vorn::Dictionary> heard;

    KIPAccessoryTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qap-kip-XXXXXX").string();
        root = mkdtemp(pattern.data());
        vorn::VornRoot::setPath(root.string());
    }
    ~KIPAccessoryTest() override {
        client.reset();
        server.reset();
        loop.runUntilIdle();
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }
    void grant(bool entitled) {
        std::filesystem::create_directories(root / "system/entitlements");
        vorn::Dictionary rights;
        if (entitled) rights.set(vorn::kQAPAccessoryServiceEntitlement, true);
        ASSERT_TRUE(vorn::writePropertyListFile((root / "system/entitlements/qap.plist").string(),
                                                vorn::Dictionary{{selfExecutable(), rights}}));
    }
    std::optional<vorn::Error> checkIn() {
        vorn::SimulatedAccessoryScript script;
        script.connectionID = 0x11;
        script.accessoryID = {1, 2, 3, 0xA};
        script.tokens = {vorn::Data(16, 9)};
        accessories->attach(script);
        server = vorn::SimulatedAccessoryServer::make(accessories);
        EXPECT_EQ(server->resume(), std::nullopt);
        client = vorn::KIPAccessoryService::make();
        client->addObserver(vorn::QAPAppBTPairingDidSendPairInfoKey,
                            [this](const std::string&, const vorn::Dictionary& info) { heard.push_back(info); });
        client->addObserver(vorn::QAPAppBTPairingDidDisconnectKey,
                            [this](const std::string&, const vorn::Dictionary& info) { heard.push_back(info); });
        client->startNotificationDelivery();
        std::optional<std::optional<vorn::Error>> result;
        client->checkIn([&](std::optional<vorn::Error> e) { result = e; });
        EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, 5.0));
        return result.value_or(vorn::Error("test", 1));
    }
};

TEST_F(KIPAccessoryTest, TrustedService_AccessoriesCallsAndNotificationsFlow) {
    grant(true);
    ASSERT_EQ(checkIn(), std::nullopt);
    EXPECT_TRUE(client->isTrusted());
    ASSERT_EQ(client->QAPAppConnectedAccessories().size(), 1u);
    auto info = client->QAPBluetoothDeviceAllocAccessoryPairingInfo(0x11);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->data(vorn::QAPAppBTPairingUUIDKey), (vorn::Data{1, 2, 3, 0xA}));

    EXPECT_EQ(client->QAPBluetoothDeviceStartBLEUpdates(0x11, 0, 1, 1), 0);
    ASSERT_TRUE(loop.runUntil([&] { return !heard.empty(); }, 5.0));
    const vorn::Array* tokens = heard[0].array(vorn::QAPAppBTPairingInfoKey);
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(*tokens, (vorn::Array{vorn::Data(16, 9)}));
    EXPECT_EQ(accessories->callNames(0x11), (std::vector<std::string>{"StartBLEUpdates"}));

    accessories->detach(0x11);
    server->accessoriesChanged();
    ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 2 && client->QAPAppConnectedAccessories().empty(); }, 5.0));
    EXPECT_EQ(heard[1].integer(vorn::QAPAppBTPairingConnectionIDKey), 0x11);
}

TEST_F(KIPAccessoryTest, ServiceWithoutTheEntitlement_IsRefused) {
    grant(false);
    auto error = checkIn();
    ASSERT_NE(error, std::nullopt);
    EXPECT_FALSE(client->isTrusted());
    EXPECT_TRUE(client->QAPAppConnectedAccessories().empty());
    EXPECT_NE(client->QAPBluetoothDeviceStartBLEUpdates(0x11, 0, 1, 1), 0);
    accessories->post(vorn::QAPAppBTPairingDidSendPairInfoKey, {{vorn::QAPAppBTPairingConnectionIDKey, 0x11}});
    loop.runUntilIdle();
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(accessories->callNames(0x11).empty());
}

TEST_F(KIPAccessoryTest, ServiceGoesAway_NotFollowedToTheNextOwner) {
    grant(true);
    ASSERT_EQ(checkIn(), std::nullopt);
    server.reset();
    ASSERT_TRUE(loop.runUntil([&] { return !client->isTrusted(); }, 5.0));
    server = vorn::SimulatedAccessoryServer::make(accessories);
    ASSERT_EQ(server->resume(), std::nullopt);
    EXPECT_NE(client->QAPBluetoothDevicePairingInfoUpdate(0x11, vorn::Data(16, 1)), 0);
    loop.runUntilIdle();
    EXPECT_EQ(server->clientCount(), 0u);
    EXPECT_TRUE(accessories->callNames(0x11).empty());
}

TEST_F(KIPAccessoryTest, NoService_CheckInFails) {
    client = vorn::KIPAccessoryService::make("com.quorvin.qap.nobody");
    std::optional<std::optional<vorn::Error>> result;
    client->checkIn([&](std::optional<vorn::Error> e) { result = e; });
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, 5.0));
    EXPECT_NE(*result, std::nullopt);
    EXPECT_EQ(client->QAPAppRegisterClient(0), 1);
}

}  // namespace
