// Serves OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest: the days from the
// internet date to a visible course's automatic removal date, a begun day
// counting whole. A course that is not visible, or has no removal date, is
// OrvelleKit error 12 naming it. Ends on the main thread.
#pragma once

#include "PUPTaskOperation.h"

#include "Foundation/Date.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

class OVKCourse;
class OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject;

class PUPFetchNumberOfDaysBeforeAutomaticRemovalOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);

    // Whole calendar days (local time) from the date to the removal date, plus
    // one for a begun day; never more negative than the whole days past.
    static std::int64_t numberOfDaysBetween(vorn::Date from, vorn::Date removal);
    static std::shared_ptr<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>
    makeResultObjectWithNumberOfDaysBeforeAutomaticRemoval(std::int64_t days);

    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation& operation,
                                              const std::shared_ptr<QNDOperation>& subOperation) override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    void fetchCoursesOperationDidFinish(QNDOperation& operation, const RKMControlGroupIdentifier& groupIdentifier);
    void didFetchInternetDate(vorn::Date date, const std::shared_ptr<OVKCourse>& course);
    // The callback rule: a cancelled operation ends with 404, one no longer running does nothing.
    bool shouldContinue();
};
