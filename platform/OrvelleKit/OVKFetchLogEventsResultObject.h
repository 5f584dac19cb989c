// The event log fetched by a teacher, with the date and session token to send
// back as the next fetch's cursor.
#pragma once

#include "OrvelleKit/OVKEventLog.h"
#include "OrvelleKit/OVKResultObject.h"

class OVKFetchLogEventsResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchLogEventsResultObject,
        (std::shared_ptr<OVKEventLog>, eventLog, setEventLog),
        (vorn::Date, currentDate, setCurrentDate),
        (std::string, sessionToken, setSessionToken))
};
OVK_REGISTER_RESULT(OVKFetchLogEventsResultObject)
