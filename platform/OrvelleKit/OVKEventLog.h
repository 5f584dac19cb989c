// The activity log between two dates as handed to readers: either the events
// themselves or their archived bytes (each one an archived OVKLogEvent), as the
// store has them.
//
//   OVKEventLog log = OVKEventLog::initWithEvents(start, end, events);
//   auto events = log.decodedEvents();   // from events or from their bytes; unreadable bytes are skipped
#pragma once

#include "OrvelleKit/OVKCodingFields.h"
#include "OrvelleKit/OVKLogEvent.h"

class OVKEventLog : public vorn::Coding {
public:
    OVK_CODING_FIELDS(OVKEventLog,
        (vorn::Date, startDate, setStartDate),
        (vorn::Date, endDate, setEndDate),
        (std::vector<std::shared_ptr<OVKLogEvent>>, events, setEvents),
        (std::vector<vorn::Data>, eventDatas, setEventDatas))

    static OVKEventLog initWithEvents(vorn::Date start, vorn::Date end, std::vector<std::shared_ptr<OVKLogEvent>> events);
    static OVKEventLog initWithEventDatas(vorn::Date start, vorn::Date end, std::vector<vorn::Data> eventDatas);
    std::vector<std::shared_ptr<OVKLogEvent>> decodedEvents() const;
};
