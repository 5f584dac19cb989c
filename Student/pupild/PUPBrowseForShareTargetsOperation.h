// Serves OVKBrowseForShareTargetsRequest (local clients only): tells its
// session the teachers a share can go to (OVKShareTargetsDidChangeNotificationName),
// at once and again whenever the active courses change, until cancelled.
#pragma once

#include "PUPTaskOperation.h"

#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKInstructor.h"
#include "OrvelleKit/OVKShareTarget.h"

// OVKShareTarget(StudentAdditions): the target for an instructor.
OVKShareTarget pup_shareTargetWithInstructor(const OVKInstructor& instructor);

class PUPBrowseForShareTargetsOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPBrowseForShareTargetsOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void operationWillFinish() override;

private:
    void postTargetsDidChangeNotification();
    vorn::NotificationCenter::ObserverToken observer_;
};
