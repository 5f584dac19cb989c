// Usage counters of the class components, kept in
// <root>/system/Library/OrvelleKit/UsageStatistics.plist ({counter name: integer}).
// Counting never fails the caller: a write error is logged.
//
//   OVKUsageStatistics::logDidModifyPermission();
//   OVKUsageStatistics::resetConfigurationCounts();
//   OVKUsageStatistics::logCourseCount(3);
//   auto counters = OVKUsageStatistics::counters();   // for tools and tests
//
// Thread-safe.
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <string>

class OVKUsageStatistics {
public:
    static void logDidModifyPermission() { increment("DidModifyPermission"); }
    static void logDidDeleteCourse() { increment("DidDeleteCourse"); }
    static void logDidAcceptJoinCourse() { increment("DidAcceptJoinCourse"); }
    static void logDidDenyJoinCourse() { increment("DidDenyJoinCourse"); }
    static void logDidAllowAction() { increment("DidAllowAction"); }
    static void logDidDenyAction() { increment("DidDenyAction"); }
    static void logDidEnterInvalidEnrollmentPin() { increment("DidEnterInvalidEnrollmentPin"); }
    static void logDidFailEnrollment() { increment("DidFailEnrollment"); }
    static void logDidSuccessfullyEnroll() { increment("DidSuccessfullyEnroll"); }
    static void logDidShareDocument() { increment("DidShareDocument"); }
    static void logDidShareLink() { increment("DidShareLink"); }

    // Configuration figures: values, not counts, cleared by resetConfigurationCounts.
    static void logCourseCount(std::int64_t count) { setValue("CourseCount", count); }
    static void logWillAutomaticallyJoinCourses(bool join) { setValue("WillAutomaticallyJoinCourses", join ? 1 : 0); }
    static void resetConfigurationCounts();

    static void increment(const std::string& counter, std::int64_t by = 1);
    static void setValue(const std::string& counter, std::int64_t value);
    static vorn::Dictionary counters();
    static std::string filePath();
};
