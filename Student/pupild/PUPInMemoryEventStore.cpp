#include "PUPInMemoryEventStore.h"

#include "Foundation/Assert.h"

#include <algorithm>

namespace {

bool sameEvent(const OVKLogEvent& a, const OVKLogEvent& b) {
    return a.name() == b.name() && a.date() == b.date() && a.userInfo() == b.userInfo();
}

}  // namespace

std::vector<std::shared_ptr<OVKLogEvent>> PUPInMemoryEventStore::eventsSinceDate(vorn::Date startDate) const {
    std::vector<std::shared_ptr<OVKLogEvent>> events;
    for (const auto& event : events_)
        if (event->date() >= startDate) events.push_back(event);
    return events;
}

vorn::Expected<void> PUPInMemoryEventStore::storeEvent(const std::shared_ptr<OVKLogEvent>& event) {
    VORN_PARAMETER_ASSERT(event);
    if (std::none_of(events_.begin(), events_.end(), [&](const auto& e) { return sameEvent(*e, *event); }))
        events_.push_back(event);
    return {};
}

vorn::Expected<OVKEventLog> PUPInMemoryEventStore::eventLogWithStartDate(vorn::Date startDate, vorn::Date endDate) {
    return OVKEventLog::initWithEvents(startDate, endDate, eventsSinceDate(startDate));
}

vorn::Expected<void> PUPInMemoryEventStore::purgeEventsBeforeDate(vorn::Date date) {
    std::erase_if(events_, [&](const auto& event) { return event->date() < date; });
    return {};
}
