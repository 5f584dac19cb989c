#include "PUPCourseSettingsViewController.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/Error.h"
#include "OVKPresentAlertOperation.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest.h"
#include "OrvelleKit/OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject.h"
#include "OrvelleKit/OVKFetchUserImageRequest.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKLeaveControlGroupRequest.h"
#include "OrvelleKit/OVKSetRequestingUnenrollmentFromControlGroupRequest.h"
#include "OrvelleKit/OVKSetUserPropertiesRequest.h"
#include "OrvelleSettingsViewController.h"
#include "PUPLocalizedText.h"
#include "PUPSettingsLog.h"
#include "Settings/SHClassRegistry.h"
#include "UI/AlertController.h"
#include "UI/NavigationController.h"

using namespace vorn::ui;

namespace {

// The context of the pane's observation of the course list.
constexpr char kPUPCourseSettingsViewControllerObservationContext[] = "kPUPCourseSettingsViewControllerObservationContext";
constexpr const char* kLeaveButtonIdentifier = "leaveButton";
constexpr const char* kLeaveButtonDescriptionIdentifier = "leaveButtonDescription";

bool isDeeplyEqual(const OVKCourse& a, const OVKCourse& b) {
    auto left = vorn::KeyedArchiver::archivedData(a);
    auto right = vorn::KeyedArchiver::archivedData(b);
    return left && right && *left == *right;
}

std::string verboseDescription(const vorn::Error& error) { return error.description(); }

}  // namespace

PUPCourseSettingsViewController::~PUPCourseSettingsViewController() {
    if (observingCourses_ && enrollmentController_) enrollmentController_->courses().removeObserver(coursesObservation_);
    auto& center = vorn::NotificationCenter::defaultCenter();
    center.removeObserver(adHocObservation_);
    center.removeObserver(observingObservation_);
}

std::weak_ptr<PUPCourseSettingsViewController> PUPCourseSettingsViewController::weakSelf() {
    return std::static_pointer_cast<PUPCourseSettingsViewController>(shared_from_this());
}

std::shared_ptr<OrvelleSettingsViewController> PUPCourseSettingsViewController::rootPane() const {
    return std::dynamic_pointer_cast<OrvelleSettingsViewController>(parentController());
}

std::optional<RKMControlGroupIdentifier> PUPCourseSettingsViewController::rowGroupIdentifier() const {
    auto row = specifier();
    if (!row || row->identifier().empty()) return std::nullopt;
    return RKMControlGroupIdentifier::initWithString(row->identifier());
}

std::string PUPCourseSettingsViewController::imageKeyForUser(const OVKUser& user) {
    return !user.imageIdentifier().empty() ? user.imageIdentifier() : user.imageURL();
}

void PUPCourseSettingsViewController::viewDidLoad() {
    SHListController::viewDidLoad();
    imageFetches_.clear();
    if (auto root = rootPane()) enrollmentController_ = root->enrollmentController();
    updateRequestPermissionToLeaveClass();
    updateCourseDetails();
    auto weak = weakSelf();
    if (!observingCourses_ && enrollmentController_) {
        coursesObservation_ = enrollmentController_->courses().addObserver(
            kPUPCourseSettingsViewControllerObservationContext, vorn::ObservingOptions::None, [weak](const auto&) {
                if (auto self = weak.lock()) self->coursesDidChange();
            });
        observingCourses_ = true;
    }
    auto& center = vorn::NotificationCenter::defaultCenter();
    adHocObservation_ = center.addObserver(OVKSettingsBundleAdHocConfigurationDidChangeNotificationName, nullptr,
                                           [weak](const vorn::Notification&) {
                                               if (auto self = weak.lock()) self->adHocConfigurationDidChange();
                                           });
    observingObservation_ = center.addObserver(OrvelleSettingsObservingInstructorsDidChangeNotificationName, nullptr,
                                               [weak](const vorn::Notification&) {
                                                   if (auto self = weak.lock()) self->observingInstructorsDidChange();
                                               });
}

void PUPCourseSettingsViewController::updateRequestPermissionToLeaveClass() {
    auto root = rootPane();
    const auto& configuration = root ? root->adHocConfiguration() : std::nullopt;
    requestPermissionToLeaveClass_ =
        configuration && configuration->boolValue(kOVKAdHocConfigurationRequestPermissionToLeaveClassesEnabledKey);
}

void PUPCourseSettingsViewController::updateCourseDetails() {
    auto group = rowGroupIdentifier();
    auto course = (group && enrollmentController_) ? enrollmentController_->courseWithIdentifier(group->stringValue()) : nullptr;
    if (!course) {
        course_ = nullptr;
        return;
    }
    if (course_ && isDeeplyEqual(*course, *course_)) return;
    if (settingRequestingUnenrollState_ && course_ && course->isRequestingUnenroll() != course_->isRequestingUnenroll())
        settingRequestingUnenrollState_ = false;  // the daemon has applied the change
    course_ = course;
    setTitle(course_->courseName());

    // A teacher keeps the photo already loaded only while its image key is the same.
    std::map<std::string, OVKUser> instructors;
    for (const auto& [identifier, teacher] : course_->instructorsByIdentifier()) {
        if (!teacher) continue;
        OVKUser copy = *teacher;
        std::string key = imageKeyForUser(copy);
        if (!key.empty()) {
            auto old = instructors_.find(copy.userIdentifier());
            bool sameKey = old != instructors_.end() && imageKeyForUser(old->second) == key;
            copy.setUserImageData(sameKey ? old->second.userImageData() : std::nullopt);
        }
        instructors.emplace(copy.userIdentifier(), std::move(copy));
    }
    instructors_ = std::move(instructors);

    std::optional<vorn::Data> kept;
    if (student_ && !student_->imageIdentifier().empty()) kept = student_->userImageData();
    student_ = course_->courseUser() ? std::optional<OVKUser>(*course_->courseUser()) : std::optional<OVKUser>(OVKUser());
    student_->setUserImageData(kept);

    loadImagesForAllUsers();
    fetchDaysRemainingBeforeUnenrollIfNeeded();
}

void PUPCourseSettingsViewController::coursesDidChange() {
    updateCourseDetails();
    if (!course_) {
        if (auto* navigation = navigationController(); navigation && navigation->topViewController().get() == this)
            navigation->popViewController(true);
    }
    reloadSpecifiers();
}

void PUPCourseSettingsViewController::adHocConfigurationDidChange() {
    updateRequestPermissionToLeaveClass();
    reloadSpecifiers();
}

void PUPCourseSettingsViewController::observingInstructorsDidChange() { reloadSpecifiers(); }

void PUPCourseSettingsViewController::viewWillAppear(bool animated) {
    SHListController::viewWillAppear(animated);
    fetchDaysRemainingBeforeUnenrollIfNeeded();
    reloadSpecifiers();
}

std::vector<std::shared_ptr<SHSpecifier>> PUPCourseSettingsViewController::specifiers() {
    if (hasCachedSpecifiers()) return cachedSpecifiers();
    std::vector<std::shared_ptr<SHSpecifier>> rows;
    if (course_) {
        auto userRow = [](const std::string& identifier) {
            auto row = std::make_shared<SHSpecifier>("", SHListItemCell);
            row->setProperty(vorn::Value("PUPUserTableViewCell"), SHCellClassKey);
            row->setIdentifier(identifier);
            return row;
        };
        if (!instructors_.empty()) {
            rows.push_back(SHSpecifier::groupSpecifierWithName(instructors_.size() == 1 ? PUPLocalizedString("TEACHER")
                                                                                         : OVKLocalizedString("TEACHERS", "Plural")));
            for (const auto& [identifier, teacher] : instructors_) rows.push_back(userRow(teacher.userIdentifier()));
        }
        if (student_ && !student_->displayName().empty()) {
            rows.push_back(SHSpecifier::groupSpecifierWithName(PUPLocalizedString("MY INFORMATION")));
            rows.push_back(userRow(student_->userIdentifier()));
        }
        if (course_->type() == OVKCourseTypeAdHoc) {
            auto group = SHSpecifier::emptyGroupSpecifier();
            std::string title;
            std::function<void(PUPCourseSettingsViewController&)> action;
            if (!requestPermissionToLeaveClass_) {
                title = "Remove This Class";
                action = [](PUPCourseSettingsViewController& self) { self.presentRemovalConfirmation(); };
            } else {
                group->setIdentifier(kLeaveButtonDescriptionIdentifier);
                if (!course_->isRequestingUnenroll()) {
                    group->setProperty(vorn::Value(PUPLocalizedString(
                                           "Your teacher will receive a notification that you want to leave this class.")),
                                       SHFooterTextGroupKey);
                    title = "Request to Remove This Class";
                    action = [](PUPCourseSettingsViewController& self) { self.presentRequestRemovalConfirmation(); };
                } else {
                    if (numDaysBeforeAutomaticRemoval_ >= 1) {
                        group->setProperty(vorn::Value(PUPLocalizedFormat("Class will be removed in %ld days if teacher doesn’t respond.",
                                                                          std::to_string(numDaysBeforeAutomaticRemoval_))),
                                           SHFooterTextGroupKey);
                    } else if (numDaysBeforeAutomaticRemoval_ == kFetchingDaysFailed) {
                        group->setProperty(vorn::Value(PUPLocalizedString(
                                               "An Internet connection is required to display the number of days remaining "
                                               "before this class will be automatically removed.")),
                                           SHFooterTextGroupKey);
                    }
                    title = "Cancel Request to Remove This Class";
                    action = [](PUPCourseSettingsViewController& self) { self.cancelRequestToUnenroll(); };
                }
            }
            rows.push_back(group);
            auto button = std::make_shared<SHSpecifier>(PUPLocalizedString(title), SHButtonCell);
            button->setIdentifier(kLeaveButtonIdentifier);
            auto weak = weakSelf();
            button->setButtonAction([weak, action](SHSpecifier&) {
                if (auto self = weak.lock()) action(*self);
            });
            if (settingRequestingUnenrollState_) button->setProperty(vorn::Value(false), SHEnabledKey);
            rows.push_back(button);
        }
    }
    setCachedSpecifiers(rows);
    return rows;
}

void PUPCourseSettingsViewController::willDisplayCell(TableView&, TableViewCell& cell, IndexPath indexPath) {
    auto row = specifierAtIndex(indexForIndexPath(indexPath));
    auto* userCell = dynamic_cast<PUPUserTableViewCell*>(&cell);
    if (!row || !userCell || !course_) return;
    const std::string& identifier = row->identifier();
    const OVKUser* user = nullptr;
    bool studentRow = false;
    if (student_ && identifier == student_->userIdentifier()) {
        user = &*student_;
        studentRow = true;
    } else if (auto it = instructors_.find(identifier); it != instructors_.end()) {
        user = &it->second;
    }
    if (!user) return;
    userCell->setUser(*user);
    if (studentRow && course_->type() == OVKCourseTypeAdHoc) userCell->setPresentingViewController(weakSelf());
    else userCell->setPresentingViewController({});
    userCell->setDelegate(weakSelf());
    bool observing = false;
    if (!studentRow && enrollmentController_) {
        const auto& observers = enrollmentController_->observingInstructorIdentifiersByCourseIdentifiers();
        if (auto it = observers.find(course_->identifier().stringValue()); it != observers.end())
            observing = std::find(it->second.begin(), it->second.end(), user->userIdentifier()) != it->second.end();
    }
    userCell->setObserving(observing);
}

bool PUPCourseSettingsViewController::shouldHighlightRow(TableView&, IndexPath indexPath) {
    auto row = specifierAtIndex(indexForIndexPath(indexPath));
    return row && row->identifier() == kLeaveButtonIdentifier && !settingRequestingUnenrollState_;
}

// MARK: leaving

void PUPCourseSettingsViewController::presentRemovalConfirmation() {
    auto weak = weakSelf();
    presentViewController(ovk_destructiveAlertWithTitle(PUPLocalizedString("Confirm"),
                                                         PUPLocalizedString("Are you sure you want to remove this class?"),
                                                         PUPLocalizedString("Cancel"), PUPLocalizedString("Remove"),
                                                         [weak] {
                                                             if (auto self = weak.lock()) self->leaveCourse();
                                                         }),
                          true);
}

void PUPCourseSettingsViewController::presentRequestRemovalConfirmation() {
    auto weak = weakSelf();
    presentViewController(ovk_destructiveAlertWithTitle(PUPLocalizedString("Confirm"),
                                                         PUPLocalizedString("Are you sure you want to request to remove this class?"),
                                                         PUPLocalizedString("Cancel"), PUPLocalizedString("Request"),
                                                         [weak] {
                                                             if (auto self = weak.lock()) self->requestToLeaveCourse(true);
                                                         }),
                          true);
}

void PUPCourseSettingsViewController::cancelRequestToUnenroll() { requestToLeaveCourse(false); }

void PUPCourseSettingsViewController::leaveCourse() {
    auto group = rowGroupIdentifier();
    if (!group) return;
    auto request = std::make_shared<OVKLeaveControlGroupRequest>();
    request->setGroupIdentifier(*group);
    enqueuedOperationForRequest(request);  // the result is not observed: the pane closes now
    auto keep = shared_from_this();
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void PUPCourseSettingsViewController::requestToLeaveCourse(bool requesting) {
    auto group = rowGroupIdentifier();
    if (!group) return;
    auto request = std::make_shared<OVKSetRequestingUnenrollmentFromControlGroupRequest>();
    request->setGroupIdentifier(*group);
    request->setRequestingUnenroll(requesting);
    settingRequestingUnenrollState_ = true;
    if (auto operation = enqueuedOperationForRequest(request)) {
        auto weak = weakSelf();
        operation->addTarget(weak, [weak](QNDOperation& op) {
            if (auto self = weak.lock()) self->setRequestingUnenrollmentOperationDidFinish(op);
        }, QNDOperationEventFinished);
    }
    reloadSpecifiers();
}

std::shared_ptr<QNDOperation> PUPCourseSettingsViewController::enqueuedOperationForRequest(std::shared_ptr<vorn::Coding> request) {
    auto root = rootPane();
    if (!root || !root->studentProxy()) return nullptr;
    return root->studentProxy()->enqueuedOperationForRequest(std::move(request));
}

void PUPCourseSettingsViewController::setRequestingUnenrollmentOperationDidFinish(QNDOperation& operation) {
    if (auto error = operation.error()) {
        if (error->is(vorn::kVornURLErrorDomain, vorn::kVornURLErrorNotConnectedToInternet)) presentInternetRequiredAlert();
        else presentAlertForError(*error);
        settingRequestingUnenrollState_ = false;
        reloadSpecifiers();
        PUPSettingsLog().error("Failed to assert requesting unenrollment state: %{public}@", verboseDescription(*error));
        return;
    }
    PUPSettingsLog().info("Successfully asserted requesting unenrollment state");
}

// MARK: days before automatic removal

void PUPCourseSettingsViewController::fetchDaysRemainingBeforeUnenrollIfNeeded() {
    if (!course_ || !course_->isRequestingUnenroll()) {
        numDaysBeforeAutomaticRemoval_ = kNotRequestingRemoval;
        return;
    }
    auto request = std::make_shared<OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest>();
    request->setGroupIdentifier(course_->identifier());
    if (auto operation = enqueuedOperationForRequest(request)) {
        auto weak = weakSelf();
        operation->addTarget(weak, [weak](QNDOperation& op) {
            if (auto self = weak.lock()) self->fetchNumberOfDaysBeforeAutomaticRemovalOperationDidFinish(op);
        }, QNDOperationEventFinished);
    }
}

void PUPCourseSettingsViewController::fetchNumberOfDaysBeforeAutomaticRemovalOperationDidFinish(QNDOperation& operation) {
    auto result = std::dynamic_pointer_cast<OVKFetchNumberOfDaysBeforeAutomaticRemovalResultObject>(operation.resultObject());
    if (operation.error() || !result) {
        numDaysBeforeAutomaticRemoval_ = kFetchingDaysFailed;
        vorn::Error error = operation.error().value_or(vorn::Error{"QNDErrorDomain", 6, {}});
        PUPSettingsLog().error("Did fail to fetch number of days remaining before automatic removal: %{public}@",
                               verboseDescription(error));
        reloadSpecifiers();
        return;
    }
    std::int64_t days = result->numberOfDaysBeforeAutomaticRemoval();
    if (days < 1) {
        PUPSettingsLog().error("Fetched an invalid number of days remaining before automatic unenrollment");
        days = 1;
    }
    numDaysBeforeAutomaticRemoval_ = days;
    reloadSpecifiers();
}

// MARK: photos

std::vector<OVKUser*> PUPCourseSettingsViewController::usersWithImageKey(const std::string& key) {
    std::vector<OVKUser*> users;
    for (auto& [identifier, teacher] : instructors_)
        if (imageKeyForUser(teacher) == key) users.push_back(&teacher);
    if (student_ && imageKeyForUser(*student_) == key) users.push_back(&*student_);
    return users;
}

void PUPCourseSettingsViewController::loadImagesForAllUsers() {
    std::vector<OVKUser> users;
    for (const auto& [identifier, teacher] : instructors_) users.push_back(teacher);
    if (student_) users.push_back(*student_);
    for (const auto& user : users) loadImageForUser(user);
}

void PUPCourseSettingsViewController::loadImageForUser(const OVKUser& user) {
    std::string key = imageKeyForUser(user);
    if (user.userImageData()) {
        reloadSpecifierID(user.userIdentifier());
        return;
    }
    if (key.empty() || imageFetches_.contains(key) || !course_) return;
    auto request = std::make_shared<OVKFetchUserImageRequest>();
    request->setCourseIdentifier(course_->identifier());
    request->setUserIdentifier(user.userIdentifier());
    auto operation = enqueuedOperationForRequest(request);
    if (!operation) return;
    vorn::Dictionary info;
    info.set(kPUPUserInfoUserIdentifierKey, vorn::Value(user.userIdentifier()));
    info.set(kPUPUserInfoImageIdentifierKey, vorn::Value(key));
    auto weak = weakSelf();
    operation->addTarget(weak, [weak](QNDOperation& op, const vorn::Value& userInfo) {
        auto self = weak.lock();
        if (!self) return;
        const vorn::Dictionary* info = userInfo.asDictionary();
        self->fetchUserImageOperationDidFinish(op, info ? *info : vorn::Dictionary{});
    }, QNDOperationEventFinished, vorn::Value(std::move(info)));
    imageFetches_[key] = operation;
}

void PUPCourseSettingsViewController::fetchUserImageOperationDidFinish(QNDOperation& operation, const vorn::Dictionary& userInfo) {
    std::string identifier = userInfo.string(kPUPUserInfoUserIdentifierKey).value_or("");
    std::string key = userInfo.string(kPUPUserInfoImageIdentifierKey).value_or("");
    imageFetches_.erase(key);
    bool known = (student_ && student_->userIdentifier() == identifier) || instructors_.contains(identifier);
    if (!known) {
        PUPSettingsLog().error("Failed to fetch image for user with identifier %{public}@ because the user is no longer an instructor of this course",
                               identifier);
        return;
    }
    if (auto error = operation.error()) {
        PUPSettingsLog().error("Failed to fetch image for user with identifier %{public}@: %{public}@", identifier, error->description());
        return;
    }
    auto result = std::dynamic_pointer_cast<OVKFetchUserImageResultObject>(operation.resultObject());
    if (!result || !result->userImageData()) return;
    // One photo serves every user of this image key, not only the one named in the fetch;
    // a user whose key changed meanwhile is not among them.
    for (OVKUser* user : usersWithImageKey(key)) {
        user->setUserImageData(result->userImageData());
        reloadSpecifierID(user->userIdentifier());
    }
}

// MARK: editing the student

void PUPCourseSettingsViewController::userTableViewCellWillPresentEditor(PUPUserTableViewCell&, PUPUserEditorTableViewController& editor) {
    editor.setDelegate(weakSelf());
}

void PUPCourseSettingsViewController::userEditorTableViewControllerDidFinishEditingUser(PUPUserEditorTableViewController& editor) {
    if (editor.user()) updateForEditedStudent(*editor.user());
}

void PUPCourseSettingsViewController::updateForEditedStudent(const OVKUser& user) {
    if (student_ && user == *student_) return;
    auto request = OVKSetUserPropertiesRequest::makeWithUser(user);
    if (course_) request->setCourseIdentifier(course_->identifier());
    if (auto operation = enqueuedOperationForRequest(request)) {
        auto weak = weakSelf();
        operation->addTarget(weak, [weak](QNDOperation& op) {
            if (auto self = weak.lock()) self->setUserPropertiesOperationDidFinish(op);
        }, QNDOperationEventFinished);
    }
    student_ = user;  // optimistic: a failure does not undo it
    reloadSpecifierID(user.userIdentifier());
}

void PUPCourseSettingsViewController::setUserPropertiesOperationDidFinish(QNDOperation& operation) {
    if (auto error = operation.error()) {
        PUPSettingsLog().error("Failed to set user properties: %{public}@", verboseDescription(*error));
        return;
    }
    PUPSettingsLog().info("Updated student information for class: %{public}@", course_ ? course_->courseName() : std::string());
}

void PUPCourseSettingsViewController::userTableViewCellDidEditUser(PUPUserTableViewCell&, const OVKUser& user) {
    student_ = user;
    reloadSpecifierID(user.userIdentifier());
}

// MARK: alerts

void PUPCourseSettingsViewController::presentAlertForError(const vorn::Error& error) {
    auto alert = AlertController::make(PUPLocalizedString("Error"), error.localizedDescription(), AlertStyle::Alert);
    alert->addAction(AlertAction::make(PUPLocalizedString("OK"), AlertActionStyle::Default));
    presentViewController(alert, true);
}

void PUPCourseSettingsViewController::presentInternetRequiredAlert() {
    auto alert = AlertController::make(PUPLocalizedString("Internet Connection Required"),
                                       PUPLocalizedString("An Internet connection is required to request to remove this class."),
                                       AlertStyle::Alert);
    alert->addAction(AlertAction::make(PUPLocalizedString("OK"), AlertActionStyle::Default));
    presentViewController(alert, true);
}

SH_REGISTER_CONTROLLER_CLASS(PUPCourseSettingsViewController)
