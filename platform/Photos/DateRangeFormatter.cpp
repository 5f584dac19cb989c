#include "Photos/DateRangeFormatter.h"

#include <cmath>
#include <ctime>

namespace vorn {

namespace {

std::string day(Date date, bool local, bool withWeekday) {
    std::time_t t = std::time_t(std::floor(date.timeIntervalSince1970()));
    std::tm parts{};
    if (local)
        localtime_r(&t, &parts);
    else
        gmtime_r(&t, &parts);
    char weekday[32], month[32];
    std::strftime(weekday, sizeof weekday, "%A", &parts);
    std::strftime(month, sizeof month, "%B", &parts);
    std::string text = std::to_string(parts.tm_mday) + " " + month + " " + std::to_string(parts.tm_year + 1900);
    return withWeekday ? std::string(weekday) + ", " + text : text;
}

}  // namespace

std::string DateRangeFormatter::stringFromDate(Date date) const { return day(date, local_, preset_ == 1); }

std::string DateRangeFormatter::stringFromDateRange(Date start, Date end) const {
    std::string a = day(start, local_, false), b = day(end, local_, false);
    return a == b ? stringFromDate(start) : a + " \u2013 " + b;
}

}  // namespace vorn
