// The daemon's settings-pane dependencies, each made on first request and kept:
// the daemon's invitations behind the configuration-type gate, the
// configuration manager's visible records, no app-state provider, no marker.
//
//   auto deps = std::make_shared<PUPConcreteSettingsUIDependencies>(nullptr, manager, daemon);
//   auto provider = std::make_shared<PUPConcreteSettingsUIVisibilityProvider>(deps);
#pragma once

#include "PUPConfigurationManager.h"
#include "PUPCourseInvitationServices.h"
#include "PUPIdleStateProviding.h"
#include "PUPSettingsUIDependencies.h"

#include <memory>

class PUPConcreteSettingsUIDependencies : public PUPSettingsUIDependencies {
public:
    PUPConcreteSettingsUIDependencies(std::shared_ptr<PUPIdleStateProviding> idleStateProvider,
                                      std::shared_ptr<PUPConfigurationManager> configurationManager,
                                      std::weak_ptr<PUPCourseInvitationServices> daemon);
    std::shared_ptr<PUPCourseInvitationBrowsing> courseInvitationBrowser() override;
    std::shared_ptr<PUPHasEnrolledCoursesProviding> hasEnrolledCoursesProvider() override;
    std::shared_ptr<PUPSettingsAppStateProviding> settingsAppStateProvider() override { return nullptr; }
    std::shared_ptr<OVKMarker> visibilityMarker() override { return nullptr; }
    const std::shared_ptr<PUPIdleStateProviding>& idleStateProvider() const { return idleStateProvider_; }
    const std::shared_ptr<PUPConfigurationManager>& configurationManager() const { return configurationManager_; }

private:
    std::shared_ptr<PUPIdleStateProviding> idleStateProvider_;
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
    std::weak_ptr<PUPCourseInvitationServices> daemon_;
    std::shared_ptr<PUPCourseInvitationBrowsing> courseInvitationBrowser_;
    std::shared_ptr<PUPHasEnrolledCoursesProviding> hasEnrolledCoursesProvider_;
};
