// Serves OVKFetchLogEventsRequest: the event log since the course was first
// seen in range, or since the request's cursor when that is later and comes
// from the same boot (equal session tokens). The result carries the current
// date and session token for the next fetch's cursor.
//
// The log is read through the context (the daemon's eventLogSinceDate); a
// context without a source fails the fetch as a missing store would.
#pragma once

#include "PUPTaskOperation.h"

#include "OrvelleKit/OVKEventLog.h"

#include <functional>
#include <optional>

class PUPFetchLogEventsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    // The request's cursor when it comes from the context provider's boot.
    std::optional<vorn::Date> effectiveCursorDate() const;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
