#include "Foundation/Assert.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace vorn {
namespace {

struct Operation {
    void run() { VORN_ASSERT_IMPLEMENTED("PUPTaskOperation"); }
    void start() { VORN_ASSERT_MAIN_THREAD(); }
    static std::string prettyName() { return functionName(__PRETTY_FUNCTION__); }
};

class AssertDeathTest : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        RunLoop::main();  // binds the main loop to this thread before any other thread asks
    }
};

TEST_F(AssertDeathTest, ParameterAssertNamesTheCondition) {
    std::shared_ptr<int> context;
    EXPECT_DEATH(VORN_PARAMETER_ASSERT(context), "Fault \\[com.quorvin.vorn:Assert\\] Invalid parameter not satisfying: context\n");
    EXPECT_DEATH(VORN_PARAMETER_ASSERT_NAMED(context != nullptr, "enrollmentRecord.groupIdentifier"),
                 "\\] Invalid parameter not satisfying: enrollmentRecord.groupIdentifier\n");
    VORN_PARAMETER_ASSERT(context == nullptr);  // a holding condition does nothing
}

TEST_F(AssertDeathTest, FatalTextReachesStderrEvenWhenItIsOff) {
    LogSystem::setStderrEnabled(false);
    EXPECT_DEATH(VORN_PARAMETER_ASSERT(1 + 1 == 3), "\\] Invalid parameter not satisfying: 1 \\+ 1 == 3\n");
    LogSystem::setStderrEnabled(true);
}

TEST_F(AssertDeathTest, MainThreadAssertNamesTheFunction) {
    Operation operation;
    operation.start();  // on the main thread: passes
    EXPECT_DEATH(std::thread([&] { operation.start(); }).join(),
                 "\\] vorn::.*Operation::start must be called from the main thread\n");
}

TEST_F(AssertDeathTest, AbstractMethodNamesClassAndMethod) {
    Operation operation;
    EXPECT_DEATH(operation.run(), "\\] PUPTaskOperation must implement run\n");
}

TEST_F(AssertDeathTest, GeneralAssertFormatsItsMessage) {
    const int count = 0;
    EXPECT_DEATH(VORN_ASSERT(count > 0, "Not browsing for course invitations"), "\\] Not browsing for course invitations\n");
    EXPECT_DEATH(VORN_ASSERT(count > 0, "count %d for %@ (%{public}@)", count, std::string("ann"), std::string("Math")),
                 "\\] count 0 for <private> \\(Math\\)\n");
    EXPECT_DEATH(VORN_ASSERT(false, "x"), "Assertion failure in .*GeneralAssertFormatsItsMessage.*, .*AssertTests.cpp:[0-9]+\n");
}

struct NameCase {
    const char* pretty;
    const char* expected;
};

TEST(FunctionName, KeepsTheQualifiedName) {
    const NameCase cases[] = {
        {"void PUPDaemon::start()", "PUPDaemon::start"},
        {"PUPDaemon::PUPDaemon(int, std::string)", "PUPDaemon::PUPDaemon"},
        {"static std::shared_ptr<PUPDaemon> PUPDaemon::sharedDaemon()", "PUPDaemon::sharedDaemon"},
        {"std::map<int, std::pair<int, int> > Store<int, 2>::load(const std::function<void(int)>&) const",
         "Store<int, 2>::load"},
        {"void Box<T>::put(T) [with T = int]", "Box<T>::put"},
        {"void {anonymous}::helper()", "{anonymous}::helper"},
        {"void (anonymous namespace)::helper()", "(anonymous namespace)::helper"},
        {"void Callback::operator()(int) &&", "Callback::operator()"},
        {"PUPDaemon::start()::<lambda()>", "PUPDaemon::start"},
        {"main", "main"},
    };
    for (const NameCase& c : cases) EXPECT_EQ(functionName(c.pretty), c.expected) << c.pretty;
    EXPECT_EQ(Operation::prettyName(), "vorn::{anonymous}::Operation::prettyName");
    EXPECT_EQ([] { return functionName(__PRETTY_FUNCTION__); }(), "vorn::{anonymous}::FunctionName_KeepsTheQualifiedName_Test::TestBody");
}

}  // namespace
}  // namespace vorn
