// Serves OVKActiveStudentCoursesSubscriptionRequest (local clients only): relays each in-process
// OVKActiveStudentCoursesDidChangeNotificationName to its session until cancelled (then Quendle error 404).
#pragma once

#include "PUPTaskOperation.h"

#include "Foundation/NotificationCenter.h"

class PUPActiveStudentCoursesSubscriptionOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;
    void cancelIfNeeded();
protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;

private:
    std::optional<vorn::NotificationCenter::ObserverToken> observer_;
};
