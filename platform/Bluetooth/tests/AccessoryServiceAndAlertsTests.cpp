// The simulated accessory service's notification delivery, and the recording
// alert service's buttons.
#include "Bluetooth/SimulatedAccessoryService.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

namespace {

class ServiceTest : public ::testing::Test {
public:
    vorn::TestRunLoop loop;
    std::shared_ptr<vorn::SimulatedAccessoryService> service = std::make_shared<vorn::SimulatedAccessoryService>();
    std::vector<std::string> heard;
    std::uint64_t observe(const char* name) {
        return service->addObserver(name, [this](const std::string& n, const vorn::Dictionary&) { heard.push_back(n); });
    }
};

TEST_F(ServiceTest, Notifications_OnlyWhileDeliveryIsStarted) {
    observe(vorn::QAPAppBTPairingDidDisconnectKey);
    service->post(vorn::QAPAppBTPairingDidDisconnectKey, {});
    loop.runUntilIdle();
    EXPECT_TRUE(heard.empty());
    service->startNotificationDelivery();
    service->startNotificationDelivery();
    service->stopNotificationDelivery();
    service->post(vorn::QAPAppBTPairingDidDisconnectKey, {});
    service->post(vorn::QAPAppBTPairingDidUpdateStateKey, {});
    loop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{vorn::QAPAppBTPairingDidDisconnectKey}));
}

TEST_F(ServiceTest, RemovedObserver_HearsNothing_EvenWhenRemovedDuringDelivery) {
    service->startNotificationDelivery();
    std::uint64_t second = 0;
    service->addObserver(vorn::QAPAppBTPairingDidUpdateStateKey, [&](const std::string&, const vorn::Dictionary&) {
        heard.push_back("first");
        service->removeObserver(second);
    });
    second = service->addObserver(vorn::QAPAppBTPairingDidUpdateStateKey,
                                  [&](const std::string&, const vorn::Dictionary&) { heard.push_back("second"); });
    service->post(vorn::QAPAppBTPairingDidUpdateStateKey, {});
    loop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
}

TEST_F(ServiceTest, UnknownAccessory_CallsFail) {
    EXPECT_NE(service->QAPBluetoothDeviceStartBLEUpdates(0x99, 0, 1, 1), 0);
    EXPECT_EQ(service->QAPBluetoothDeviceAllocAccessoryPairingInfo(0x99), std::nullopt);
}

}  // namespace
