#include "OrvelleKit/OVKUsageStatistics.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <functional>
#include <mutex>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Analytics");
    return logger;
}

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

vorn::Dictionary readLocked() {
    auto path = OVKUsageStatistics::filePath();
    if (!vorn::fileExists(path)) return {};
    auto value = vorn::readPropertyListFile(path);
    if (!value || !value->asDictionary()) return {};  // a damaged file starts the counts again
    return *value->asDictionary();
}

void update(const std::function<void(vorn::Dictionary&)>& change) {
    std::lock_guard lock(mutex());
    vorn::Dictionary counters = readLocked();
    change(counters);
    auto folder = vorn::VornRoot::ensureFolder(vorn::VornRoot::systemFolder() + "/Library/OrvelleKit", 0755);
    auto written = folder ? vorn::writePropertyListFile(OVKUsageStatistics::filePath(), vorn::Value(counters)) : folder;
    if (!written) log().error("Could not record usage statistics: %{public}@", written.error().description());
}

}  // namespace

std::string OVKUsageStatistics::filePath() {
    return vorn::VornRoot::systemFolder() + "/Library/OrvelleKit/UsageStatistics.plist";
}

void OVKUsageStatistics::increment(const std::string& counter, std::int64_t by) {
    update([&](vorn::Dictionary& counters) { counters.set(counter, counters.integer(counter) + by); });
}

void OVKUsageStatistics::setValue(const std::string& counter, std::int64_t value) {
    update([&](vorn::Dictionary& counters) { counters.set(counter, value); });
}

void OVKUsageStatistics::resetConfigurationCounts() {
    update([](vorn::Dictionary& counters) {
        counters.erase("CourseCount");
        counters.erase("WillAutomaticallyJoinCourses");
    });
}

vorn::Dictionary OVKUsageStatistics::counters() {
    std::lock_guard lock(mutex());
    return readLocked();
}
