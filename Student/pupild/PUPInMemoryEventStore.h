// An event store in memory: a set of events (equal events are kept once).
// Never fails. Used where no database is wanted.
#pragma once

#include "PUPEventStoreProtocol.h"

#include <memory>
#include <vector>

class PUPInMemoryEventStore : public PUPEventStoreProtocol {
public:
    std::vector<std::shared_ptr<OVKLogEvent>> eventsSinceDate(vorn::Date startDate) const;

    vorn::Expected<void> storeEvent(const std::shared_ptr<OVKLogEvent>& event) override;
    vorn::Expected<OVKEventLog> eventLogWithStartDate(vorn::Date startDate, vorn::Date endDate) override;
    vorn::Expected<void> purgeEventsBeforeDate(vorn::Date date) override;

private:
    std::vector<std::shared_ptr<OVKLogEvent>> events_;
};
