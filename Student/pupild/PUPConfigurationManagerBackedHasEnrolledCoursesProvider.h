// True while the configuration manager has a visible (not hidden) enrollment
// record; computed again on each of the manager's update notices. Main thread.
#pragma once

#include "PUPConfigurationManager.h"
#include "PUPHasEnrolledCoursesProviding.h"

#include "Foundation/NotificationCenter.h"

#include <memory>

class PUPConfigurationManagerBackedHasEnrolledCoursesProvider : public PUPHasEnrolledCoursesProviding {
public:
    explicit PUPConfigurationManagerBackedHasEnrolledCoursesProvider(std::shared_ptr<PUPConfigurationManager> configurationManager);
    ~PUPConfigurationManagerBackedHasEnrolledCoursesProvider() override;
    vorn::Observable<bool>& hasEnrolledCourses() override { return hasEnrolledCourses_; }
    void configurationDidChange(const vorn::Notification& notification);
    void updateHasEnrolledCourses();

private:
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
    vorn::Observable<bool> hasEnrolledCourses_{false};
    vorn::NotificationCenter::ObserverToken observer_;
};
