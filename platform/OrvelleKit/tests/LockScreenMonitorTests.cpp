#include "OrvelleKit/OVKOrvelleLockScreenMonitor_Vorn.h"

#include "TempRoot.h"

#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FakeHost : public OVKLockScreenHost {
public:
    vorn::Expected<void> enablePlugin(const std::string& bundle, const vorn::Dictionary& context) override {
        enabled.emplace_back(bundle, context);
        return {};
    }
    vorn::Expected<void> disablePlugin(const std::string& bundle) override {
        disabled.push_back(bundle);
        return {};
    }
    std::optional<pid_t> hostProcessIdentifier() const override { return hostPID; }

    std::vector<std::pair<std::string, vorn::Dictionary>> enabled;
    std::vector<std::string> disabled;
    std::optional<pid_t> hostPID;
};

class LockScreenMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        center_ = std::make_unique<vorn::SystemNotificationCenter>(root_.path() + "/run/notify");
        host_ = std::make_shared<FakeHost>();
        monitor_ = OVKOrvelleLockScreenMonitor_Vorn::make(host_, *center_);
        monitor_->orvelleLockScreenVisible.addObserver(this, vorn::ObservingOptions::New, [this](const auto& change) {
            visibility_.push_back(*change.newValue);
        });
        // A second observer of the same names tells when a post has been delivered.
        for (const char* name : {OVKLockScreenPluginDidAppearNotification, OVKLockScreenPluginWantsDismissalNotification})
            ASSERT_TRUE(center_->registerObserver(name, nullptr, [this](const vorn::SystemNotification&) { ++delivered_; }));
    }
    // Posts a notice (this process is its sender) and lets it arrive.
    void post(const char* name) {
        int before = delivered_;
        ASSERT_FALSE(center_->post(name));
        ASSERT_TRUE(loop_.runUntil([&] { return delivered_ > before; }, 5.0));
        loop_.runUntilIdle();
    }

    vorn::TestRunLoop loop_;
    TempRoot root_;
    std::unique_ptr<vorn::SystemNotificationCenter> center_;
    std::shared_ptr<FakeHost> host_;
    std::shared_ptr<OVKOrvelleLockScreenMonitor_Vorn> monitor_;
    std::vector<bool> visibility_;
    int delivered_ = 0;
};

TEST_F(LockScreenMonitorTest, HostNoticesShowAndDismissTheLock) {
    host_->hostPID = ::getpid();
    ASSERT_TRUE(monitor_->displayOrvelleLockScreenWithLabel("Ms Smith", "1234"));
    ASSERT_EQ(host_->enabled.size(), 1u);
    EXPECT_EQ(host_->enabled[0].first, OVKLockScreenPluginBundle);
    EXPECT_EQ(host_->enabled[0].second, (vorn::Dictionary{{"lockedByLabel", "Ms Smith"},
                                                          {"passcode", "1234"},
                                                          {"pupildPID", std::int64_t(::getpid())}}));
    EXPECT_TRUE(visibility_.empty());  // visible only once the plug-in says it appeared

    post(OVKLockScreenPluginDidAppearNotification);
    post(OVKLockScreenPluginDidAppearNotification);  // again: no second change
    EXPECT_EQ(visibility_, std::vector<bool>{true});

    post(OVKLockScreenPluginWantsDismissalNotification);
    EXPECT_EQ(visibility_, (std::vector<bool>{true, false}));
    EXPECT_EQ(host_->disabled, std::vector<std::string>{OVKLockScreenPluginBundle});
    EXPECT_FALSE(monitor_->isEnabled());

    post(OVKLockScreenPluginDidAppearNotification);  // a late notice after dismissal
    EXPECT_EQ(visibility_, (std::vector<bool>{true, false}));
}

TEST_F(LockScreenMonitorTest, NoticesFromAnotherProcessThanTheHostAreIgnored) {
    host_->hostPID = ::getpid() + 1;  // the host is some other process
    ASSERT_TRUE(monitor_->displayOrvelleLockScreenWithLabel("Ms Smith", ""));
    post(OVKLockScreenPluginDidAppearNotification);
    post(OVKLockScreenPluginWantsDismissalNotification);
    EXPECT_TRUE(visibility_.empty());
    EXPECT_TRUE(host_->disabled.empty());
    EXPECT_TRUE(monitor_->isEnabled());

    host_->hostPID.reset();  // no host running: nobody is believed
    post(OVKLockScreenPluginWantsDismissalNotification);
    EXPECT_TRUE(host_->disabled.empty());
}

TEST_F(LockScreenMonitorTest, DismissFromABackgroundThreadReachesTheMainThread) {
    host_->hostPID = ::getpid();
    ASSERT_TRUE(monitor_->displayOrvelleLockScreenWithLabel("Ms Smith", "1234"));
    post(OVKLockScreenPluginDidAppearNotification);
    auto queue = vorn::DispatchQueue::makeSerial("test.dismiss");
    queue->async([this] { (void)monitor_->dismissOrvelleLockScreen(); });
    queue->drain();
    EXPECT_EQ(visibility_, std::vector<bool>{true});  // not yet: the change waits for the main loop
    loop_.runUntilIdle();
    EXPECT_EQ(visibility_, (std::vector<bool>{true, false}));
}

TEST_F(LockScreenMonitorTest, PlatformHostKeepsTheContextPrivateAndRemovesIt) {
    auto host = OVKLockScreenHost::platformHost();
    ASSERT_TRUE(host->enablePlugin(OVKLockScreenPluginBundle, {{"passcode", "1234"}}));
    auto path = OVKLockScreenHost::pluginFilePath(OVKLockScreenPluginBundle);
    struct stat file {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    ASSERT_TRUE(host->disablePlugin(OVKLockScreenPluginBundle));
    EXPECT_FALSE(vorn::fileExists(path));
    EXPECT_FALSE(host->hostProcessIdentifier());
}

}  // namespace
