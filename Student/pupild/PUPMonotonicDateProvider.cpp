#include "PUPMonotonicDateProvider.h"

#include "Foundation/Assert.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <utility>

namespace {

double secondsOf(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::string kernelBootIdentifier() {
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string identifier;
    std::getline(file, identifier);
    if (!identifier.empty()) return identifier;
    // Without the identifier, the boot time in whole seconds still names the boot.
    return std::to_string(std::int64_t(std::trunc(secondsOf(CLOCK_REALTIME) - secondsOf(CLOCK_BOOTTIME))));
}

}  // namespace

PUPMonotonicDateProvider::ProcessInfo PUPMonotonicDateProvider::ProcessInfo::current() {
    return {[] { return secondsOf(CLOCK_BOOTTIME); }, kernelBootIdentifier};
}

PUPMonotonicDateProvider::PUPMonotonicDateProvider() : PUPMonotonicDateProvider(ProcessInfo::current()) {}

PUPMonotonicDateProvider::PUPMonotonicDateProvider(ProcessInfo processInfo) : processInfo_(std::move(processInfo)) {
    VORN_PARAMETER_ASSERT_NAMED(processInfo_.systemUptime && processInfo_.bootIdentifier, "processInfo");
}

vorn::Date PUPMonotonicDateProvider::currentDate() const {
    return vorn::Date::fromUnixTime(processInfo_.systemUptime());
}

vorn::Date PUPMonotonicDateProvider::distantPast() const { return vorn::Date::distantPast(); }

vorn::Date PUPMonotonicDateProvider::distantFuture() const { return vorn::Date::distantFuture(); }

std::string PUPMonotonicDateProvider::sessionToken() const {
    VORN_ASSERT_MAIN_THREAD();
    if (!sessionToken_) sessionToken_ = processInfo_.bootIdentifier();
    return *sessionToken_;
}
