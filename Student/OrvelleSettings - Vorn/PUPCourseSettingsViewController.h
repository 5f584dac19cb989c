// The detail pane of one class the student belongs to: its teachers (with
// photos and whether each is viewing the screen), the student's own row
// under "MY INFORMATION" (editable for ad-hoc classes, through the name and
// photo editor), and for ad-hoc classes the button that removes the class,
// asks to be removed or cancels that request, with the days left before the
// class is removed automatically. It reads the course from the root pane's
// enrollment controller and sends its requests through the root pane's
// daemon proxy.
//
//   The host pushes it for a course row: setSpecifier(row) (its identifier is
//   the course identifier's string), setParentController(rootPane), push.
//
// Main thread only.
#pragma once

#include "Foundation/NotificationCenter.h"
#include "OrvelleKit/OVKCourse.h"
#include "OrvelleKit/OVKCourseEnrollmentController.h"
#include "OrvelleKit/OVKUser.h"
#include "PUPUserEditorTableViewController.h"
#include "PUPUserTableViewCell.h"
#include "Quendle/QNDOperation.h"
#include "Settings/SHListController.h"

#include <cstdint>
#include <map>
#include <memory>

class OrvelleSettingsViewController;

inline constexpr const char* kPUPUserInfoUserIdentifierKey = "UserInfoUserIdentifierKey";
inline constexpr const char* kPUPUserInfoImageIdentifierKey = "UserInfoImageIdentifierKey";

class PUPCourseSettingsViewController : public SHListController,
                                        public PUPUserTableViewCellDelegate,
                                        public PUPUserEditorTableViewControllerDelegate {
public:
    static constexpr std::int64_t kNotRequestingRemoval = -1;
    static constexpr std::int64_t kFetchingDaysFailed = -2;

    PUPCourseSettingsViewController() = default;
    ~PUPCourseSettingsViewController() override;

    const std::shared_ptr<OVKCourseEnrollmentController>& enrollmentController() const { return enrollmentController_; }
    bool isObservingCourses() const { return observingCourses_; }
    const std::shared_ptr<OVKCourse>& course() const { return course_; }
    const std::map<std::string, std::shared_ptr<QNDOperation>>& imageFetchOperationsByImageIdentifier() const { return imageFetches_; }
    const std::optional<OVKUser>& student() const { return student_; }
    const std::map<std::string, OVKUser>& instructorsByIdentifier() const { return instructors_; }
    bool requestPermissionToLeaveClass() const { return requestPermissionToLeaveClass_; }
    std::int64_t numDaysBeforeAutomaticRemoval() const { return numDaysBeforeAutomaticRemoval_; }
    bool isSettingRequestingUnenrollState() const { return settingRequestingUnenrollState_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::vector<std::shared_ptr<SHSpecifier>> specifiers() override;
    void willDisplayCell(vorn::ui::TableView&, vorn::ui::TableViewCell& cell, vorn::ui::IndexPath indexPath) override;
    bool shouldHighlightRow(vorn::ui::TableView&, vorn::ui::IndexPath indexPath) override;

    // Notifications and observation.
    void adHocConfigurationDidChange();
    void observingInstructorsDidChange();
    void coursesDidChange();

    // Actions.
    void presentRemovalConfirmation();
    void presentRequestRemovalConfirmation();
    void cancelRequestToUnenroll();
    void leaveCourse();
    void requestToLeaveCourse(bool requesting);

    // Requests and their results.
    std::shared_ptr<QNDOperation> enqueuedOperationForRequest(std::shared_ptr<vorn::Coding> request);
    void setRequestingUnenrollmentOperationDidFinish(QNDOperation& operation);
    void fetchDaysRemainingBeforeUnenrollIfNeeded();
    void fetchNumberOfDaysBeforeAutomaticRemovalOperationDidFinish(QNDOperation& operation);
    void loadImagesForAllUsers();
    void loadImageForUser(const OVKUser& user);
    void fetchUserImageOperationDidFinish(QNDOperation& operation, const vorn::Dictionary& userInfo);
    void updateForEditedStudent(const OVKUser& user);
    void setUserPropertiesOperationDidFinish(QNDOperation& operation);

    // Alerts.
    void presentAlertForError(const vorn::Error& error);
    void presentInternetRequiredAlert();

    // State.
    void updateCourseDetails();
    void updateRequestPermissionToLeaveClass();

    // Rows.
    void userTableViewCellDidEditUser(PUPUserTableViewCell& cell, const OVKUser& user) override;
    void userTableViewCellWillPresentEditor(PUPUserTableViewCell& cell, PUPUserEditorTableViewController& editor) override;
    void userEditorTableViewControllerDidFinishEditingUser(PUPUserEditorTableViewController& editor) override;

    // The image key of a user: its image identifier, else its image URL; empty when it has neither.
    static std::string imageKeyForUser(const OVKUser& user);

private:
    std::shared_ptr<OrvelleSettingsViewController> rootPane() const;
    std::optional<RKMControlGroupIdentifier> rowGroupIdentifier() const;
    std::weak_ptr<PUPCourseSettingsViewController> weakSelf();
    // Every user (teachers and the student) whose image key is `key`.
    std::vector<OVKUser*> usersWithImageKey(const std::string& key);

    std::shared_ptr<OVKCourseEnrollmentController> enrollmentController_;
    bool observingCourses_ = false;
    vorn::ObservationToken coursesObservation_{};
    std::shared_ptr<OVKCourse> course_;
    std::map<std::string, std::shared_ptr<QNDOperation>> imageFetches_;
    std::optional<OVKUser> student_;
    std::map<std::string, OVKUser> instructors_;
    bool requestPermissionToLeaveClass_ = false;
    std::int64_t numDaysBeforeAutomaticRemoval_ = 0;
    bool settingRequestingUnenrollState_ = false;
    vorn::NotificationCenter::ObserverToken adHocObservation_, observingObservation_;
};
