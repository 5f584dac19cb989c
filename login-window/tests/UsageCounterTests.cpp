// The usage counters: keys and kinds of write, the launch pick, the fraction of users used.
#include "DVYAggregateLogger.h"

#include "Analytics/AggregateCounters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = vorn::AggregateCounterRecord::Kind;

class UsageCounters : public ::testing::Test {
protected:
    std::vector<vorn::AggregateCounterRecord> records;
    void SetUp() override {
        vorn::AggregateCounters::setRecorder([this](const vorn::AggregateCounterRecord& r) { records.push_back(r); });
    }
    void TearDown() override { vorn::AggregateCounters::setRecorder(nullptr); }
    const vorn::AggregateCounterRecord* find(const std::string& key) const {
        for (const auto& r : records)
            if (r.key == key) return &r;
        return nullptr;
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> k;
        for (const auto& r : records) k.push_back(r.key);
        return k;
    }
};

vorn::UMUser userLastIn(const std::string& name, std::optional<double> day, std::int64_t quota) {
    vorn::UMUser user(501, name, name);
    if (day) user.lastLoginDate = vorn::Date(*day * 86400.0);
    user.dataQuota = quota;
    user.dataUsed = quota / 2;
    return user;
}

TEST_F(UsageCounters, LaunchMeasuresFromTheEarliestLoginAndTakesThatUsersQuota) {
    // Monday, Wednesday, Tuesday (days 0, 2, 1), and one never logged in.
    std::vector<vorn::UMUser> users{userLastIn("mon", 0, 100), userLastIn("wed", 2, 300), userLastIn("never", std::nullopt, 900),
                                    userLastIn("tue", 1, 200)};
    DVYAggregateLogger::appDidLaunch(users, vorn::Date(3 * 86400.0));
    EXPECT_EQ(keys(), (std::vector<std::string>{"com.quorvin.Doorvey.runningMultiUser", "com.quorvin.Doorvey.duration.userLoggedIn",
                                                "com.quorvin.Doorvey.userData.quota", "com.quorvin.Doorvey.userData.used"}));
    EXPECT_EQ(find("com.quorvin.Doorvey.runningMultiUser")->kind, Kind::ScalarSet);
    EXPECT_DOUBLE_EQ(*find("com.quorvin.Doorvey.duration.userLoggedIn")->value.asReal(), 3 * 86400.0);
    EXPECT_EQ(find("com.quorvin.Doorvey.userData.quota")->value.asInteger()[0], 100);
    EXPECT_DOUBLE_EQ(*find("com.quorvin.Doorvey.userData.used")->value.asReal(), 50.0);
}

TEST_F(UsageCounters, LaunchWithNoUsersRecordsZeroQuotaAndUsageAndNoDuration) {
    DVYAggregateLogger::appDidLaunch({}, vorn::Date(1000));
    EXPECT_EQ(find("com.quorvin.Doorvey.duration.userLoggedIn"), nullptr);
    EXPECT_EQ(find("com.quorvin.Doorvey.userData.quota")->value.asInteger()[0], 0);
    EXPECT_DOUBLE_EQ(*find("com.quorvin.Doorvey.userData.used")->value.asReal(), 0.0);
}

TEST_F(UsageCounters, TerminateCountsUsersAndTimeSinceLaunchAndAZeroMaximumUsesNothing) {
    DVYAggregateLogger::appDidLaunch({}, vorn::Date(1000));
    records.clear();
    DVYAggregateLogger::appWillTerminate(3, 12, vorn::Date(1090));
    EXPECT_DOUBLE_EQ(*find("com.quorvin.Doorvey.percentageUsersUsed")->value.asReal(), 0.25);
    EXPECT_EQ(find("com.quorvin.Doorvey.percentageUsersUsed")->kind, Kind::DistributionSet);
    EXPECT_DOUBLE_EQ(*find("com.quorvin.Doorvey.duration.inDoorvey")->value.asReal(), 90.0);
    records.clear();
    DVYAggregateLogger::appWillTerminate(3, 0, vorn::Date(1100));
    EXPECT_DOUBLE_EQ(*find("com.quorvin.Doorvey.percentageUsersUsed")->value.asReal(), 0.0);
}

TEST_F(UsageCounters, DeletionReasonsAndLoginsCountTheirKeys) {
    struct Case {
        void (*operation)();
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {[] { DVYAggregateLogger::userDeletedForReason(0); }, {"com.quorvin.Doorvey.userDeleted"}},
        {[] { DVYAggregateLogger::userDeletedForReason(1); }, {"com.quorvin.Doorvey.userDeleted", "com.quorvin.Doorvey.userDeleted.auditor"}},
        {[] { DVYAggregateLogger::userDeletedForReason(2); },
         {"com.quorvin.Doorvey.userDeleted", "com.quorvin.Doorvey.userDeleted.passcodeChanged"}},
        {[] { DVYAggregateLogger::loggingInNewUser(); }, {"com.quorvin.Doorvey.login", "com.quorvin.Doorvey.login.newUser"}},
        {[] { DVYAggregateLogger::loggingInExistingUser(); }, {"com.quorvin.Doorvey.login", "com.quorvin.Doorvey.login.existingUser"}},
    };
    for (const auto& c : cases) {
        records.clear();
        c.operation();
        EXPECT_EQ(keys(), c.keys);
        for (const auto& r : records) {
            EXPECT_EQ(r.kind, Kind::Scalar);
            EXPECT_EQ(*r.value.asInteger(), 1);
        }
    }
}

}  // namespace
