#include "PUPConcreteSettingsUIDependencies.h"

#include "PUPConfigurationManagerBackedHasEnrolledCoursesProvider.h"
#include "PUPConfigurationManagerTypeProvider.h"
#include "PUPConfigurationTypeCheckingCourseInvitationBrowser.h"
#include "PUPDaemonBackedCourseInvitationBrowser.h"

PUPConcreteSettingsUIDependencies::PUPConcreteSettingsUIDependencies(std::shared_ptr<PUPIdleStateProviding> idleStateProvider,
                                                                     std::shared_ptr<PUPConfigurationManager> configurationManager,
                                                                     std::weak_ptr<PUPCourseInvitationServices> daemon)
    : idleStateProvider_(std::move(idleStateProvider)),
      configurationManager_(std::move(configurationManager)),
      daemon_(std::move(daemon)) {}

std::shared_ptr<PUPCourseInvitationBrowsing> PUPConcreteSettingsUIDependencies::courseInvitationBrowser() {
    if (!courseInvitationBrowser_)
        courseInvitationBrowser_ = PUPConfigurationTypeCheckingCourseInvitationBrowser::make(
            std::make_shared<PUPDaemonBackedCourseInvitationBrowser>(daemon_),
            PUPConfigurationManagerTypeProvider::make(configurationManager_));
    return courseInvitationBrowser_;
}

std::shared_ptr<PUPHasEnrolledCoursesProviding> PUPConcreteSettingsUIDependencies::hasEnrolledCoursesProvider() {
    if (!hasEnrolledCoursesProvider_)
        hasEnrolledCoursesProvider_ = std::make_shared<PUPConfigurationManagerBackedHasEnrolledCoursesProvider>(configurationManager_);
    return hasEnrolledCoursesProvider_;
}
