#include "PUPConfigurationManagerBackedHasEnrolledCoursesProvider.h"

PUPConfigurationManagerBackedHasEnrolledCoursesProvider::PUPConfigurationManagerBackedHasEnrolledCoursesProvider(
    std::shared_ptr<PUPConfigurationManager> configurationManager)
    : configurationManager_(std::move(configurationManager)) {
    observer_ = vorn::NotificationCenter::defaultCenter().addObserver(
        PUPConfigurationManagerDidUpdateConfigurationNotificationName, nullptr,
        [this](const vorn::Notification& n) { configurationDidChange(n); });
    updateHasEnrolledCourses();
}

PUPConfigurationManagerBackedHasEnrolledCoursesProvider::~PUPConfigurationManagerBackedHasEnrolledCoursesProvider() {
    vorn::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void PUPConfigurationManagerBackedHasEnrolledCoursesProvider::configurationDidChange(const vorn::Notification&) {
    updateHasEnrolledCourses();
}

void PUPConfigurationManagerBackedHasEnrolledCoursesProvider::updateHasEnrolledCourses() {
    hasEnrolledCourses_.set(configurationManager_ && !configurationManager_->visibleGroupEnrollmentRecords().empty());
}
