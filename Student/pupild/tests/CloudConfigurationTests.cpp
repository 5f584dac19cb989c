#include "PUPCloudConfiguration_Vorn.h"

#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

class CloudConfigurationTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/pupild-cloud-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(CloudConfigurationTest, SupervisionFollowsTheProfileConnectionWithRealChangesOnly) {
    vorn::MCProfileConnection connection(root + "/DeviceState.plist");
    ASSERT_TRUE(connection.setSupervised(true));
    PUPCloudConfiguration_Vorn cloud(connection);
    EXPECT_TRUE(cloud.isSupervised());  // read at creation on the main thread

    static int kContext;
    std::vector<bool> seen;
    cloud.supervised.addObserver(&kContext, vorn::ObservingOptions::New, [&](const auto& change) {
        if (change.newValue) seen.push_back(*change.newValue);
    });
    ASSERT_TRUE(connection.setSupervised(false));
    ASSERT_TRUE(connection.setSupervised(false));
    EXPECT_EQ(seen, std::vector<bool>{false});

    // Changes from another thread reach the main thread; two that cancel out show nothing.
    std::thread([&] {
        ASSERT_TRUE(connection.setSupervised(true));
        ASSERT_TRUE(connection.setSupervised(false));
    }).join();
    EXPECT_FALSE(cloud.isSupervised());
    loop.runUntilIdle();
    EXPECT_EQ(seen, std::vector<bool>{false});
    cloud.supervised.removeObservers(&kContext);

    ASSERT_TRUE(connection.setSharedDevice(true));
    EXPECT_TRUE(cloud.isEphemeralMultiUser());
}

}  // namespace
