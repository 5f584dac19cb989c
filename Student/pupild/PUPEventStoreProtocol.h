// Where the daemon's event log lives: events go in, a log of the events since a
// date comes out, and old ones are purged. Main thread only, like the daemon.
//
//   if (auto stored = store.storeEvent(event); !stored) log(stored.error());
//   auto log = store.eventLogWithStartDate(since, now);   // Expected<OVKEventLog>
//   store.purgeEventsBeforeDate(provider.distantFuture());  // empties it
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Error.h"
#include "OrvelleKit/OVKEventLog.h"
#include "OrvelleKit/OVKLogEvent.h"

#include <memory>

class PUPEventStoreProtocol {
public:
    virtual ~PUPEventStoreProtocol() = default;
    virtual vorn::Expected<void> storeEvent(const std::shared_ptr<OVKLogEvent>& event) = 0;
    // The end date does not limit what is returned.
    virtual vorn::Expected<OVKEventLog> eventLogWithStartDate(vorn::Date startDate, vorn::Date endDate) = 0;
    virtual vorn::Expected<void> purgeEventsBeforeDate(vorn::Date date) = 0;
};
