// What a record deletion leaves: the remaining records and, when some
// identifiers had no record, OrvelleKit error 29 with one error per identifier
// under "OVKPartialErrorsByItemIdentifier".
#pragma once

#include "PUPControlGroupEnrollmentRecord.h"

#include "Foundation/Error.h"

#include <map>

class PUPEnrollmentRecordDeleterResult {
public:
    using Table = std::map<RKMControlGroupIdentifier, std::shared_ptr<PUPControlGroupEnrollmentRecord>>;
    PUPEnrollmentRecordDeleterResult() = default;
    PUPEnrollmentRecordDeleterResult(Table remaining, std::optional<vorn::Error> error)
        : remaining_(std::move(remaining)), error_(std::move(error)) {}
    const Table& remainingRecordsByIdentifier() const { return remaining_; }
    const std::optional<vorn::Error>& error() const { return error_; }

private:
    Table remaining_;
    std::optional<vorn::Error> error_;
};
