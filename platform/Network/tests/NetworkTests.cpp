// Reachability targets and their sources: scripted flags under the root, the
// routing table's answer, and a target that unschedules itself when it goes.
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Network/NetworkReachability.h"
#include "Network/RouteReachabilitySource.h"
#include "Network/ScriptedReachabilitySource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace vorn::network;

namespace {

class CountingSource final : public ReachabilityFlagsSource {
public:
    std::map<std::uint64_t, std::function<void()>> observers;
    std::optional<std::uint32_t> flagsForAddress(std::uint32_t) override { return ReachabilityFlagReachable; }
    std::uint64_t addObserver(std::function<void()> changed) override {
        observers.emplace(observers.size() + 1, std::move(changed));
        return observers.size();
    }
    void removeObserver(std::uint64_t token) override { observers.erase(token); }
};

TEST(NetworkReachability, ScheduledTargetsHearChangesAndUnscheduleWhenTheyGo) {
    auto source = std::make_shared<CountingSource>();
    auto target = NetworkReachability::withAddress(0, source);
    std::vector<std::uint32_t> heard;
    target->setCallback([&](std::uint32_t flags) { heard.push_back(flags); });
    target->scheduleWithMainRunLoop();
    target->scheduleWithMainRunLoop();  // once is enough
    ASSERT_EQ(source->observers.size(), 1u);
    source->observers.begin()->second();
    EXPECT_EQ(heard, std::vector<std::uint32_t>{ReachabilityFlagReachable});
    auto observer = source->observers.begin()->second;
    target.reset();
    EXPECT_TRUE(source->observers.empty());
    observer();  // a late call finds nothing
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(NetworkReachability::withAddress(0, nullptr));
}

TEST(NetworkReachability, ScriptedFlagsAreReadFromTheRoot) {
    vorn::TestRunLoop loop;
    char pattern[] = "/tmp/network-XXXXXX";
    const std::string root = ::mkdtemp(pattern);
    vorn::VornRoot::setPath(root);
    ScriptedReachabilitySource source;
    EXPECT_EQ(source.flagsForAddress(0), 0u) << "no file: not reachable";
    ASSERT_TRUE(ScriptedReachabilitySource::setFlags(ReachabilityFlagReachable | ReachabilityFlagIsWWAN));
    EXPECT_EQ(source.flagsForAddress(0), ReachabilityFlagReachable | ReachabilityFlagIsWWAN);
    ASSERT_TRUE(vorn::writePropertyListFile(ScriptedReachabilitySource::statePath(), vorn::Value(vorn::Dictionary{{"Flags", "2"}})));
    EXPECT_EQ(source.flagsForAddress(0), 0u) << "a wrong-typed value";
    vorn::VornRoot::setPath({});
    std::filesystem::remove_all(root);
}

TEST(NetworkReachability, TheRoutingTableAnswers) {
    RouteReachabilitySource source;
    auto flags = source.flagsForAddress(0);
    ASSERT_TRUE(flags) << "rtnetlink is readable";
    EXPECT_EQ(*flags & ~std::uint32_t(ReachabilityFlagReachable | ReachabilityFlagIsWWAN), 0u);
}

}  // namespace
