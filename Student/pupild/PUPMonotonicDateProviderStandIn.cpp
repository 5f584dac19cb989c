// Until the date providers are built in full: uptime from CLOCK_BOOTTIME, the
// boot named by the kernel's boot identifier.
#include "PUPMonotonicDateProvider.h"

#include <ctime>
#include <fstream>

vorn::Date PUPMonotonicDateProvider::currentDate() const {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return vorn::Date(double(now.tv_sec) + double(now.tv_nsec) / 1e9);
}
vorn::Date PUPMonotonicDateProvider::distantPast() const { return vorn::Date(0); }
vorn::Date PUPMonotonicDateProvider::distantFuture() const { return vorn::Date::distantFuture(); }
std::string PUPMonotonicDateProvider::sessionToken() const {
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string token;
    std::getline(file, token);
    return token;
}
