// Serves OVKFetchLogEventsRequest: the event log since the course was first
// seen in range, or since the request's cursor when that is later and comes
// from the same boot (equal session tokens). The result carries the current
// date and session token for the next fetch's cursor.
//
// The log is read from eventLogSource(), which the daemon sets to its own
// eventLogSinceDate; unset, the operation fails as a store would.
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKEventLog.h"

#include <functional>
#include <optional>

class PUPFetchLogEventsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    using EventLogSource = std::function<vorn::Expected<OVKEventLog>(vorn::Date sinceDate)>;
    static EventLogSource& eventLogSource();
    // What a fetch ends with while no store is there.
    static vorn::Error noEventStoreError();

    // The request's cursor when it comes from the context provider's boot.
    std::optional<vorn::Date> effectiveCursorDate() const;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
