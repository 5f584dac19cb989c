#include "DVYAggregateLogger.h"

#include "Analytics/AggregateCounters.h"
#include "Lobby/LYClassConfiguration.h"

#include <atomic>

namespace {
using vorn::AggregateCounters;

// Written once at launch, read on the login queue: a double in an atomic.
std::atomic<double>& launchTime() {
    static std::atomic<double> time{0};
    return time;
}

void add(const char* key) { AggregateCounters::addValueToScalarKey(key, 1); }
}  // namespace

void DVYAggregateLogger::runningMultiUser() { AggregateCounters::setValueForScalarKey("com.quorvin.Doorvey.runningMultiUser", 1); }
void DVYAggregateLogger::accountsHavePhotos() { AggregateCounters::setValueForScalarKey("com.quorvin.Doorvey.accountsHavePhotos", 1); }
void DVYAggregateLogger::setClassCount(std::int64_t count) { AggregateCounters::setValueForScalarKey("com.quorvin.Doorvey.count.classes", count); }
void DVYAggregateLogger::setStudentCount(std::int64_t count) { AggregateCounters::setValueForScalarKey("com.quorvin.Doorvey.count.students", count); }
void DVYAggregateLogger::setUserCount(std::int64_t count) { AggregateCounters::setValueForScalarKey("com.quorvin.Doorvey.count.users", count); }
void DVYAggregateLogger::setMaxUserCount(std::int64_t count) { AggregateCounters::setValueForScalarKey("com.quorvin.Doorvey.count.maxUsers", count); }
void DVYAggregateLogger::setPercentageUsersUsed(double fraction) {
    AggregateCounters::setValueForDistributionKey("com.quorvin.Doorvey.percentageUsersUsed", fraction);
}
void DVYAggregateLogger::setUserDataQuota(std::int64_t quota) { AggregateCounters::setValueForScalarKey("com.quorvin.Doorvey.userData.quota", quota); }
void DVYAggregateLogger::addUserDataUsed(double amount) { AggregateCounters::pushValueToDistributionKey("com.quorvin.Doorvey.userData.used", amount); }
void DVYAggregateLogger::addDurationInDoorvey(double seconds) {
    AggregateCounters::pushValueToDistributionKey("com.quorvin.Doorvey.duration.inDoorvey", seconds);
}
void DVYAggregateLogger::addDurationUserLoggedIn(double seconds) {
    AggregateCounters::pushValueToDistributionKey("com.quorvin.Doorvey.duration.userLoggedIn", seconds);
}
void DVYAggregateLogger::offlineAuthAttempted() { add("com.quorvin.Doorvey.offlineAuth.attempted"); }
void DVYAggregateLogger::offlineAuthAllowed() { add("com.quorvin.Doorvey.offlineAuth.allowed"); }
void DVYAggregateLogger::offlineAuthNotAllowed() { add("com.quorvin.Doorvey.offlineAuth.notAllowed"); }
void DVYAggregateLogger::offlineAuthAccountLockedOut() { add("com.quorvin.Doorvey.offlineAuth.accountLockedOut"); }
void DVYAggregateLogger::loggingInUser() { add("com.quorvin.Doorvey.login"); }
void DVYAggregateLogger::loggingInNewUser() {
    loggingInUser();
    add("com.quorvin.Doorvey.login.newUser");
}
void DVYAggregateLogger::loggingInExistingUser() {
    loggingInUser();
    add("com.quorvin.Doorvey.login.existingUser");
}
void DVYAggregateLogger::loginInitiatedByOrvelle() { add("com.quorvin.Doorvey.login.orvelleInitiated"); }
void DVYAggregateLogger::loginErrorCausedLogout() { add("com.quorvin.Doorvey.login.errorCausedLogout"); }
void DVYAggregateLogger::userDeleted() { add("com.quorvin.Doorvey.userDeleted"); }
void DVYAggregateLogger::userDeletedBecauseAuditor() { add("com.quorvin.Doorvey.userDeleted.auditor"); }
void DVYAggregateLogger::userDeletedBecausePasscodeChanged() { add("com.quorvin.Doorvey.userDeleted.passcodeChanged"); }

void DVYAggregateLogger::userDeletedForReason(std::uint64_t reason) {
    userDeleted();
    if (reason == 1) userDeletedBecauseAuditor();
    if (reason == 2) userDeletedBecausePasscodeChanged();
}

void DVYAggregateLogger::appDidLaunch(const std::vector<vorn::UMUser>& allUsers, vorn::Date now) {
    runningMultiUser();
    launchTime() = now.timeIntervalSinceReferenceDate();
    // The user with the earliest last-login date; among equal dates the earlier-listed one.
    const vorn::UMUser* pick = nullptr;
    for (const auto& user : allUsers) {
        if (!pick || !pick->lastLoginDate || (user.lastLoginDate && *pick->lastLoginDate > *user.lastLoginDate)) pick = &user;
    }
    if (pick && pick->lastLoginDate) addDurationUserLoggedIn(now.timeIntervalSinceDate(*pick->lastLoginDate));
    setUserDataQuota(pick ? pick->dataQuota : 0);
    addUserDataUsed(pick ? static_cast<double>(static_cast<std::uint64_t>(pick->dataUsed)) : 0.0);
}

void DVYAggregateLogger::appWillTerminate(std::int64_t userCount, std::int64_t maxNumberOfUsers, vorn::Date now) {
    setUserCount(userCount);
    setMaxUserCount(maxNumberOfUsers);
    // A device that reports no room for users has used none of it.
    setPercentageUsersUsed(maxNumberOfUsers > 0 ? static_cast<double>(userCount) / static_cast<double>(maxNumberOfUsers) : 0.0);
    addDurationInDoorvey(now.timeIntervalSinceReferenceDate() - launchTime().load());
}

void DVYAggregateLogger::setDataFromClassConfiguration(const LYClassConfiguration& configuration) {
    setClassCount(static_cast<std::int64_t>(configuration.classes().size()));
    setStudentCount(static_cast<std::int64_t>(configuration.students().size()));
}
