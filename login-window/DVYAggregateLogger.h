// How a shared device is used, recorded in the platform's usage counters:
// classes, students and users, data quota and usage, time at the login window
// and in sessions, logins and deletions. Class operations only; every key
// begins "com.quorvin.Doorvey.".
//
//   DVYAggregateLogger::appDidLaunch(manager);      // once, at launch
//   DVYAggregateLogger::loggingInNewUser();
//
// No lock: called from the main thread and the login queue; the launch time is
// written only at launch. The clock is the main run loop's (manual in tests).
#pragma once

#include "Foundation/Date.h"
#include "Users/UMUser.h"

#include <cstdint>
#include <vector>

class LYClassConfiguration;

class DVYAggregateLogger {
public:
    static void runningMultiUser();
    static void accountsHavePhotos();
    static void setClassCount(std::int64_t count);
    static void setStudentCount(std::int64_t count);
    static void setUserCount(std::int64_t count);
    static void setMaxUserCount(std::int64_t count);
    static void setPercentageUsersUsed(double fraction);
    static void setUserDataQuota(std::int64_t quota);
    static void addUserDataUsed(double amount);
    static void addDurationInDoorvey(double seconds);
    static void addDurationUserLoggedIn(double seconds);
    static void offlineAuthAttempted();
    static void offlineAuthAllowed();
    static void offlineAuthNotAllowed();
    static void offlineAuthAccountLockedOut();
    static void loggingInUser();
    static void loggingInNewUser();
    static void loggingInExistingUser();
    static void loginInitiatedByOrvelle();
    static void loginErrorCausedLogout();
    static void userDeleted();
    static void userDeletedBecauseAuditor();
    static void userDeletedBecausePasscodeChanged();

    // 1 auditor, 2 passcode changed; any other reason counts only the deletion.
    static void userDeletedForReason(std::uint64_t reason);

    // At launch: the launch time, the oldest-logged-in user's session time, quota and usage.
    static void appDidLaunch(const std::vector<vorn::UMUser>& allUsers, vorn::Date now);
    // Before the device goes to another session: user counts and the time since launch.
    static void appWillTerminate(std::int64_t userCount, std::int64_t maxNumberOfUsers, vorn::Date now);
    static void setDataFromClassConfiguration(const LYClassConfiguration& configuration);
};
