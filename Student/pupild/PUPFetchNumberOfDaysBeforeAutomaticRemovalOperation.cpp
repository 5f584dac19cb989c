#include "PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation.h"

#include "PUPFetchCoursesOperation.h"
#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/RunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFetchCoursesRequest.h"
#include "OrvelleKit/OVKFetchCoursesResultObject.h"
#include "OrvelleKit/OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest.h"
#include "OrvelleKit/OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKPlatformInternetDateProvider.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDOperationQueue.h"

#include <cmath>
#include <ctime>

PUP_REGISTER_TASK_OPERATION(PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation)

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

// The same time of day, days later in the local calendar.
vorn::Date addingDays(vorn::Date date, std::int64_t days) {
    const double seconds = date.timeIntervalSince1970();
    const double whole = std::floor(seconds);
    std::time_t t = std::time_t(whole);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_mday += int(days);
    local.tm_isdst = -1;
    return vorn::Date::fromUnixTime(double(std::mktime(&local)) + (seconds - whole));
}

// Whole days from `from` to `to` (to >= from), and whether a part of a day is left.
std::pair<std::int64_t, bool> wholeDays(vorn::Date from, vorn::Date to) {
    std::int64_t days = std::int64_t(std::floor(to.timeIntervalSinceDate(from) / OVKDayInterval));
    if (days < 0) days = 0;
    while (days > 0 && addingDays(from, days) > to) --days;  // a short (daylight-saving) day
    while (addingDays(from, days + 1) <= to) ++days;
    return {days, addingDays(from, days) < to};
}

}  // namespace

bool PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                                          std::optional<vorn::Error>& error) {
    return PUPValidateRequestWithField<OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest>(
        request, error, OVKInvalidParameterError("request"), [](const auto& r) { return bool(r.groupIdentifier()); },
        "request.groupIdentifier");
}

std::int64_t PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::numberOfDaysBetween(vorn::Date from, vorn::Date removal) {
    if (removal >= from) {
        auto [days, partial] = wholeDays(from, removal);
        return days + (partial ? 1 : 0);
    }
    // Past the date: every component is negative, so nothing is added.
    return -wholeDays(removal, from).first;
}

std::shared_ptr<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>
PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::makeResultObjectWithNumberOfDaysBeforeAutomaticRemoval(std::int64_t days) {
    return std::make_shared<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>(days);
}

void PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::taskOperationNeedsToEnqueueOperation(
    PUPTaskOperation&, const std::shared_ptr<QNDOperation>& subOperation) {
    ovk_backgroundQueue().addOperation(subOperation);
}

bool PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::shouldContinue() {
    if (!isExecuting()) return false;
    if (!isCancelled()) return true;
    endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    return false;
}

void PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    const auto group = *std::static_pointer_cast<OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest>(request)->groupIdentifier();
    auto self = std::static_pointer_cast<PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation>(shared_from_this());
    auto fetch = std::make_shared<PUPFetchCoursesOperation>(std::make_shared<OVKFetchCoursesRequest>(), context(),
                                                            std::weak_ptr<PUPTaskOperationDelegate>(self));
    fetch->setName("PUPFetchCoursesOperation");
    std::weak_ptr<PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation> weak = self;
    // Targets run on the main thread.
    fetch->addTarget(weak, [weak, group](QNDOperation& operation) {
        if (auto me = weak.lock()) me->fetchCoursesOperationDidFinish(operation, group);
    }, QNDOperationEventFinished);
    ovk_backgroundQueue().addOperation(fetch);
}

void PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::fetchCoursesOperationDidFinish(QNDOperation& operation,
                                                                                        const RKMControlGroupIdentifier& group) {
    if (!shouldContinue()) return;
    if (auto error = operation.error()) {
        generalLog().error("Fetch courses operation did fail: %{public}@", error->description());
        return endOperationWithError(*error);
    }
    auto result = std::dynamic_pointer_cast<OVKFetchCoursesResultObject>(operation.resultObject());
    std::shared_ptr<OVKCourse> course;
    if (result)
        for (const auto& candidate : result->courses())
            if (candidate && candidate->identifier() == group) {
                course = candidate;
                break;
            }
    // A course without a removal date has no count to give: answered as not found, never with a made-up date.
    if (!course || !course->automaticRemovalDate()) {
        generalLog().error("Could not find course with identifier");
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, group.stringValue()}}));
    }
    std::weak_ptr<PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation> weak =
        std::static_pointer_cast<PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation>(shared_from_this());
    auto answer = [weak, course](vorn::Expected<vorn::Date> date) {
        auto self = weak.lock();
        if (!self || !self->shouldContinue()) return;
        if (!date) {
            generalLog().error("Did fail to fetch internet date and time for PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation: %{public}@",
                               date.error().description());
            return self->endOperationWithError(date.error());
        }
        self->didFetchInternetDate(*date, course);
    };
    // The operation ends on the main thread, whichever thread a provider answers on.
    OVKPlatformInternetDateProvider::sharedProvider()->fetchInternetDateWithCompletion([answer](vorn::Expected<vorn::Date> date) {
        if (vorn::RunLoop::isMainThread()) return answer(std::move(date));
        vorn::RunLoop::main().post([answer, date] { answer(date); });
    });
}

void PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation::didFetchInternetDate(vorn::Date date, const std::shared_ptr<OVKCourse>& course) {
    endOperationWithResultObject(
        makeResultObjectWithNumberOfDaysBeforeAutomaticRemoval(numberOfDaysBetween(date, *course->automaticRemovalDate())));
}
