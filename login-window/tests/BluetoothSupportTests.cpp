// Bluetooth's status follows the stack's availability; only an available
// stack posts, even when its power did not change.
#include "Bluetooth/SimulatedBluetoothStack.h"
#include "DVYBluetoothSupport.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(BluetoothSupport, TheStatusFollowsAvailabilityAndOnlyAnAvailableStackPosts) {
    vorn::TestRunLoop loop;
    auto stack = vorn::SimulatedBluetoothStack::make(vorn::BluetoothState::PoweredOff);
    auto support = DVYBluetoothSupport::make(stack);
    int posts = 0;
    auto token = vorn::NotificationCenter::defaultCenter().addObserver(DVYBluetoothPowerStatusChangedNotification, support.get(),
                                                                      [&posts](const vorn::Notification&) { ++posts; });
    EXPECT_EQ(support->bluetoothStatus(), DVYBluetoothStatusUnknown);
    loop.runUntilIdle();
    EXPECT_EQ(support->bluetoothStatus(), DVYBluetoothStatusOff);
    EXPECT_EQ(posts, 1);

    support->turnBluetoothOn();
    loop.runUntilIdle();
    EXPECT_EQ(support->bluetoothStatus(), DVYBluetoothStatusOn);
    EXPECT_EQ(posts, 2);

    stack->setState(vorn::BluetoothState::Unsupported);
    loop.runUntilIdle();
    EXPECT_EQ(support->bluetoothStatus(), DVYBluetoothStatusUnavailable);
    EXPECT_EQ(posts, 2) << "unavailable posts nothing";
    vorn::NotificationCenter::defaultCenter().removeObserver(token);
}

}  // namespace
