// The reachability status from flags, and blocks waiting for the network on
// the observer queue, against a source whose flags the test sets; the login
// flow's reachability.
#include "DVYLoginFlowServices_Vorn.h"
#include "DVYReachability.h"
#include "DoorveyTestSupport.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Network/ScriptedReachabilitySource.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace {

class FakeSource final : public vorn::network::ReachabilityFlagsSource {
public:
    std::optional<std::uint32_t> flags = 0u;
    std::map<std::uint64_t, std::function<void()>> observers;
    std::uint64_t next = 1;

    std::optional<std::uint32_t> flagsForAddress(std::uint32_t) override {
        std::lock_guard lock(mutex);
        return flags;
    }
    std::uint64_t addObserver(std::function<void()> changed) override {
        observers.emplace(next, std::move(changed));
        return next++;
    }
    void removeObserver(std::uint64_t token) override { observers.erase(token); }
    void change(std::optional<std::uint32_t> to) {
        {
            std::lock_guard lock(mutex);
            flags = to;
        }
        for (auto& [token, observer] : std::map(observers)) observer();
    }
    std::mutex mutex;
};

class Reachability : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    std::shared_ptr<DVYReachability> reachability = DVYReachability::reachabilityForInternetConnection(source);

    // The observer queue, then the main loop's hops, until both are quiet.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            reachability->observerQueue()->drain();
            loop.runUntilIdle();
        }
    }
};

TEST_F(Reachability, FlagsMapToAStatus) {
    const std::pair<std::uint32_t, DVYReachabilityStatus> cases[] = {
        {0, DVYReachabilityStatusNotReachable},
        {0x2, DVYReachabilityStatusReachableViaWiFi},
        {0x2 | 0x40000, DVYReachabilityStatusReachableViaWWAN},
        {0x2 | 0x4, DVYReachabilityStatusNotReachable},
        {0x2 | 0x4 | 0x8, DVYReachabilityStatusReachableViaWiFi},
        {0x2 | 0x4 | 0x8 | 0x10, DVYReachabilityStatusNotReachable},
        {0x2 | 0x4 | 0x20, DVYReachabilityStatusReachableViaWiFi},
    };
    for (auto [flags, status] : cases) {
        EXPECT_EQ(DVYReachability::networkStatusForFlags(flags), status) << std::hex << flags;
        source->flags = flags;
        EXPECT_EQ(reachability->currentReachabilityStatus(), status) << std::hex << flags;
    }
    source->flags = std::nullopt;  // flags that cannot be read
    EXPECT_EQ(reachability->currentReachabilityStatus(), DVYReachabilityStatusNotReachable);
    auto local = DVYReachability::reachabilityForLocalWiFi(source);
    source->flags = 0x2 | 0x4;
    EXPECT_EQ(local->currentReachabilityStatus(), DVYReachabilityStatusReachableViaWiFi) << "the local link needs only reachable";
}

TEST_F(Reachability, WaitsRunInOrderWhenTheNetworkReturnsAndTheListEmpties) {
    std::vector<std::string> ran;
    std::mutex mutex;
    auto note = [&](std::string what) {
        return [&, what] {
            EXPECT_TRUE(reachability->observerQueue()->isCurrent());
            std::lock_guard lock(mutex);
            ran.push_back(what);
        };
    };
    reachability->waitForNetworkAndExecuteBlock(note("first"));
    reachability->waitForNetworkAndExecuteBlock(note("second"));
    settle();
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(reachability->isWaitingForNetwork());
    EXPECT_EQ(source->observers.size(), 1u) << "observed once for both";

    source->change(0x2 | 0x4 | 0x8 | 0x10);  // reachable, but still maps to not reachable
    settle();
    EXPECT_TRUE(ran.empty());

    source->change(0x2);
    settle();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(reachability->isWaitingForNetwork());
    EXPECT_TRUE(source->observers.empty()) << "no longer observed";

    reachability->waitForNetworkAndExecuteBlock(note("at once"));  // the network is up
    settle();
    EXPECT_EQ(ran.back(), "at once");
    source->change(0x2);
    settle();
    EXPECT_EQ(ran.size(), 3u) << "each block runs once";
}

TEST_F(Reachability, AnInstanceStopsObservingWhenItGoes) {
    reachability->waitForNetworkAndExecuteBlock([] {});
    settle();
    ASSERT_EQ(source->observers.size(), 1u);
    auto queue = reachability->observerQueue();
    reachability.reset();
    queue->drain();
    loop.runUntilIdle();
    EXPECT_TRUE(source->observers.empty());
    source->change(0x2);  // nothing left to call
}

}  // namespace

namespace {

// The login flow's answer (the offline texts, the first step's time-out)
// follows the internet's status; here the scripted flags the setting selects.
TEST(LoginFlowReachability, TheLoginFlowFollowsTheInternetsStatus) {
    vorn::TestRunLoop loop;
    dvytest::TemporaryRoot root;
    auto network = vorn::UserDefaults::makeForSystem("com.quorvin.network");
    ASSERT_TRUE(network);
    ASSERT_TRUE((*network)->setObject(vorn::Value("scripted"), "ReachabilitySource"));
    DVYLoginFlowServices_Vorn services;
    const std::pair<std::uint32_t, bool> cases[] = {{0, false}, {0x2, true}, {0x2 | 0x4, false}, {0x2 | 0x40000, true}};
    for (const auto& [flags, reachable] : cases) {
        ASSERT_TRUE(vorn::network::ScriptedReachabilitySource::setFlags(flags));
        EXPECT_EQ(services.isInternetReachable(), reachable) << flags;
    }
}

}  // namespace
