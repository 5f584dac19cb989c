// The photo library's date-range formatter: a day (or a range of days) as the
// library titles its moments. Preset 1 is the day on its own ("Sunday, 27
// December 2026"); with local dates on, the day is the one of the local time
// zone, else of UTC.
#pragma once

#include "Foundation/Date.h"

#include <string>

namespace vorn {

class DateRangeFormatter {
public:
    explicit DateRangeFormatter(int preset = 1) : preset_(preset) {}
    int preset() const { return preset_; }
    bool usesLocalDates() const { return local_; }
    void setUsesLocalDates(bool local) { local_ = local; }

    std::string stringFromDate(Date date) const;
    std::string stringFromDateRange(Date start, Date end) const;

private:
    int preset_;
    bool local_ = false;
};

}  // namespace vorn
