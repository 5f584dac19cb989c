// The class settings pane (principal class of the OrvelleSettings bundle):
// the student's view of the class configuration. It keeps local copies of
// the configuration type, the ad-hoc configuration with its "Join Classes"
// switch and the teacher permissions (also in the host's defaults, so the
// list draws from the last known state), and changes them optimistically
// through the daemon proxy.
//
//   auto pane = OrvelleSettingsViewController::make();   // connects to pupild
//   navigation->pushViewController(pane, false);
//
// Main thread only. Sub-panes reach it as their parent controller.
#pragma once

#include "Foundation/UserDefaults.h"
#include "OrvelleKit/OVKConfigurationRequests.h"
#include "OrvelleKit/OVKCourseEnrollmentController.h"
#include "OrvelleKit/OVKMonitorExpiredCoursesInteraction.h"
#include "OrvelleKit/OVKPupilDaemonProxy.h"
#include "OrvelleKit/OVKSecureCodedUserDefaultsObject.h"
#include "PUPEnrollmentViewController.h"
#include "PUPErrorAlertDisplayManager.h"
#include "Settings/SHListController.h"

#include <optional>
#include <set>

inline constexpr const char* OrvelleSettingsPermissionsDidChangeNotificationName = "OrvelleSettingsPermissionsDidChangeNotificationName";
inline constexpr const char* OrvelleSettingsObservingInstructorsDidChangeNotificationName =
    "OrvelleSettingsObservingInstructorsDidChangeNotificationName";

inline constexpr const char* kOrvelleSettingsStorePermissionsByFeatureKey = "OrvelleSettingsStorePermissionsByFeatureKey";
inline constexpr const char* kOrvelleSettingsStoreAutoAssistEnabledKey = "OrvelleSettingsStoreAutoAssistEnabledKey";
inline constexpr const char* kOrvelleSettingsStoreAutoAssistModifiableKey = "OrvelleSettingsStoreAutoAssistModifiableKey";
inline constexpr const char* kOrvelleSettingsStoreOrvelleConfigurationTypeKey = "OrvelleSettingsStoreOrvelleConfigurationTypeKey";
inline constexpr const char* kOrvelleSettingsStoreOrvelleFeaturesConfigurableKey = "OrvelleSettingsStoreOrvelleFeaturesConfigurableKey";

inline constexpr const char* kExpiredInstructorAuthorizationIdentifier = "ExpiredInstructorAuthorizationIdentifier";
inline constexpr const char* kExpiredStudentAuthorizationIdentifier = "ExpiredStudentAuthorizationIdentifier";

class OrvelleSettingsViewController : public SHListController,
                                      public OVKPupilDaemonProxyObserver,
                                      public OVKCourseEnrollmentControllerDelegate,
                                      public PUPEnrollmentViewControllerDelegate {
public:
    using Specifiers = std::vector<std::shared_ptr<SHSpecifier>>;

    // Made and initialised as the host makes it: stored state read, rows
    // built, connection to the daemon started.
    static std::shared_ptr<OrvelleSettingsViewController> make();
    OrvelleSettingsViewController();  // use make()
    ~OrvelleSettingsViewController() override;

    // The defaults the pane keeps its copies in: the host's standard defaults.
    static std::shared_ptr<vorn::UserDefaults> settingsDefaults();

    const std::shared_ptr<OVKPupilDaemonProxy>& studentProxy() const { return studentProxy_; }
    const std::shared_ptr<OVKCourseEnrollmentController>& enrollmentController() const { return enrollmentController_; }
    std::uint64_t orvelleConfigurationType() const { return configurationType_; }
    void setOrvelleConfigurationType(std::uint64_t type);
    std::optional<bool> autoAssistEnabled() const { return autoAssistEnabled_; }
    std::optional<bool> autoAssistModifiable() const { return autoAssistModifiable_; }
    void setAutoAssistEnabled(bool enabled);
    const std::optional<vorn::Dictionary>& adHocConfiguration() const { return adHocConfiguration_; }
    void setAdHocConfiguration(std::optional<vorn::Dictionary> configuration);
    void setAdHocConfigurationValue(vorn::Value value, const std::string& key);
    const std::optional<OVKFeaturePermissionsByFeature>& permissionsByFeature() const { return permissionsByFeature_; }
    void setPermissionsByFeature(std::optional<OVKFeaturePermissionsByFeature> permissions);
    std::uint64_t permissionsForFeature(const std::string& feature) const;
    bool modifiableForFeature(const std::string& feature) const;
    void setPermissions(std::uint64_t permissions, const std::string& feature);
    const std::set<std::string>& acceptedInvitationIdentifiers() const { return acceptedInvitationIdentifiers_; }
    const std::shared_ptr<PUPErrorAlertDisplayManager>& errorAlertDisplayManager() const { return errorAlertDisplayManager_; }
    const std::shared_ptr<OVKMonitorExpiredCoursesInteraction>& monitorExpiredCoursesInteraction() const {
        return monitorExpiredCoursesInteraction_;
    }

    // Requests.
    void fetchUpdatedConfiguration();
    void fetchConfigurationType();
    void fetchConfiguration();
    void fetchCoursePermissions();

    // Rows.
    Specifiers specifiers() override;
    bool isManagedButUnsupervised() const;
    Specifiers managedButUnsupervisedSpecifiers();
    Specifiers standardSpecifiers();
    Specifiers courseSpecifiers();
    Specifiers courseInvitationSpecifiers();
    void willDisplayCell(vorn::ui::TableView&, vorn::ui::TableViewCell& cell, vorn::ui::IndexPath indexPath) override;
    // Opens the enrollment sheet of an invitation row (its identifier is the course's).
    void acceptInvitationForSpecifier(SHSpecifier& specifier);
    // Sends the acceptance; its end is acceptOperationDidFinish.
    void acceptInvitationWithCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier,
                                              const vorn::Dictionary& studentInformation, const std::string& pin);
    void acceptOperationDidFinish(QNDOperation& operation);
    void enrollmentViewControllerDidAcceptInvitation(PUPEnrollmentViewController& sheet, const RKMControlGroupIdentifier& courseIdentifier,
                                                     const vorn::Dictionary& studentInformation, const std::string& pin) override;
    std::string autoAttendDescription() const;
    std::string permissionsDescriptionForSpecifier(const SHSpecifier& specifier) const;
    // The teacher-certificate row's text for n trusted and v valid certificates.
    static std::string expiredInstructorAuthorizationText(std::size_t trusted, std::size_t valid);

    // Alerts.
    void showAlertWithError(const vorn::Error& error, std::function<void()> dismissHandler = {});
    // Presents now, or once what this pane presents has gone.
    void presentWhenNothingIsPresented(std::shared_ptr<vorn::ui::ViewController> controller);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Daemon proxy and enrollment controller.
    void daemonProxyDidConnect(OVKPupilDaemonProxy&) override;
    void daemonProxyDidReceiveNotification(OVKPupilDaemonProxy&, const std::string& name, const vorn::Dictionary&) override;
    void enrollmentControllerDidUpdateCourses(OVKCourseEnrollmentController&) override;
    void enrollmentControllerDidUpdateActiveCourses(OVKCourseEnrollmentController&) override;
    void enrollmentControllerDidUpdateInvitations(OVKCourseEnrollmentController&) override;
    void enrollmentControllerInvitationWithIdentifierDidFail(OVKCourseEnrollmentController&, const std::string& identifier,
                                                             const std::string& localizedReason) override;

private:
    void initialise();
    void fetchStoredData();
    void setupDaemonConnection();
    void storePermissionsByFeature();
    void showAlertWithErrorOnMain(const vorn::Error& error);
    std::weak_ptr<OrvelleSettingsViewController> weakSelf() const;

    std::shared_ptr<SHSpecifier> mAutoAssistanceSpecifier;
    std::set<std::string> acceptedInvitationIdentifiers_;
    std::shared_ptr<vorn::UserDefaults> defaults_;
    std::unique_ptr<OVKSecureCodedUserDefaultsObject> mStoredPermissionsByFeature;
    std::shared_ptr<OVKPupilDaemonProxy> studentProxy_;
    std::shared_ptr<OVKCourseEnrollmentController> enrollmentController_;
    std::uint64_t configurationType_ = 0;
    std::optional<bool> autoAssistEnabled_;
    std::optional<bool> autoAssistModifiable_;
    std::optional<vorn::Dictionary> adHocConfiguration_;
    std::optional<OVKFeaturePermissionsByFeature> permissionsByFeature_;
    std::shared_ptr<OVKMonitorExpiredCoursesInteraction> monitorExpiredCoursesInteraction_;
    std::shared_ptr<PUPErrorAlertDisplayManager> errorAlertDisplayManager_;
};
