// Serves OVKSetRequestingUnenrollmentFromControlGroupRequest: sets or clears
// the student's request to leave a course (a request gets the automatic
// removal date), then tells the course's instructors through
// "PUPUserPropertiesDidChangeNotificationName". A course without a record is
// OrvelleKit error 202 and nothing is stored. Ends on the main thread.
#pragma once

#include "PUPDevicePropertyObserver.h"  // PUPUserPropertiesDidChangeNotificationName
#include "PUPTaskOperation.h"

class PUPSetRequestingUnenrollmentFromControlGroupOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
};
