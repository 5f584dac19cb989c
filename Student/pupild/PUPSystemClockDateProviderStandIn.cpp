// Until the date providers are built in full.
#include "PUPSystemClockDateProvider.h"

vorn::Date PUPSystemClockDateProvider::currentDate() const { return vorn::Date::now(); }
vorn::Date PUPSystemClockDateProvider::distantPast() const { return vorn::Date::distantPast(); }
vorn::Date PUPSystemClockDateProvider::distantFuture() const { return vorn::Date::distantFuture(); }
std::string PUPSystemClockDateProvider::sessionToken() const { return "SystemClock"; }
