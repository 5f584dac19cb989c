#include "PUPFetchLogEventsOperation.h"

#include "OrvelleKit/OVKFetchLogEventsRequest.h"
#include "OrvelleKit/OVKFetchLogEventsResultObject.h"
#include "PUPSQLiteEventStore.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKError.h"

#include <sqlite3.h>

#include <algorithm>

PUP_REGISTER_TASK_OPERATION(PUPFetchLogEventsOperation)

bool PUPFetchLogEventsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                 std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKFetchLogEventsRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

std::optional<vorn::Date> PUPFetchLogEventsOperation::effectiveCursorDate() const {
    auto request = std::dynamic_pointer_cast<OVKFetchLogEventsRequest>(this->request());
    const auto& provider = context()->dateProvider();
    if (!request || !request->cursorDate() || !provider) return std::nullopt;
    if (request->sessionToken() != std::optional<std::string>(provider->sessionToken())) return std::nullopt;
    return request->cursorDate();
}

void PUPFetchLogEventsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    const auto& provider = context()->dateProvider();
    if (!provider) return endOperationWithError(OVKInvalidParameterError("dateProvider"));
    auto since = context()->courseFirstSeenDate().value_or(provider->currentDate());
    if (auto cursor = effectiveCursorDate()) since = std::max(since, *cursor);
    auto log = context()->eventLogSinceDate(since);
    if (!log) return endOperationWithError(log.error());
    auto result = std::make_shared<OVKFetchLogEventsResultObject>();
    result->setEventLog(std::make_shared<OVKEventLog>(std::move(*log)));
    result->setCurrentDate(provider->currentDate());
    result->setSessionToken(provider->sessionToken());
    endOperationWithResultObject(std::move(result));
}
