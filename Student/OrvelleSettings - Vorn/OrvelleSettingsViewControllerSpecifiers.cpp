// The root pane's rows: which groups show for the configuration type, the
// course and invitation rows, and the decoration of cells before they show.
#include "ManagedConfiguration/MCProfileConnection.h"
#include "OrvelleKit/OVKAcceptCourseInvitationRequest.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatures.h"
#include "OrvelleSettingsViewController.h"
#include "PUPCourseCell.h"
#include "PUPLabelTableViewCell.h"
#include "PUPLocalizedText.h"
#include "Quendle/QNDTaskOperation.h"
#include "UI/NavigationController.h"

using namespace vorn::ui;

namespace {

constexpr std::uint64_t kTypeManaged = 1;
constexpr std::uint64_t kTypeSchoolRoster = 4;

std::shared_ptr<SHSpecifier> groupWithFooter(const std::string& footerKey) {
    auto group = SHSpecifier::emptyGroupSpecifier();
    group->setProperty(vorn::Value(PUPLocalizedString(footerKey)), SHFooterTextGroupKey);
    return group;
}

}  // namespace

OrvelleSettingsViewController::Specifiers OrvelleSettingsViewController::specifiers() {
    if (hasCachedSpecifiers()) return cachedSpecifiers();
    auto rows = isManagedButUnsupervised() ? managedButUnsupervisedSpecifiers() : standardSpecifiers();
    setCachedSpecifiers(rows);
    return rows;
}

bool OrvelleSettingsViewController::isManagedButUnsupervised() const {
    return (configurationType_ & kTypeManaged) && !vorn::MCProfileConnection::sharedConnection().isSupervised();
}

OrvelleSettingsViewController::Specifiers OrvelleSettingsViewController::managedButUnsupervisedSpecifiers() {
    return {groupWithFooter("This Vessa has an Education Configuration Profile installed but is not supervised. The Education "
                            "Configuration Profile can only be used on a supervised Vessa.")};
}

OrvelleSettingsViewController::Specifiers OrvelleSettingsViewController::standardSpecifiers() {
    std::weak_ptr<void> self = shared_from_this();
    auto weak = weakSelf();
    Specifiers rows;
    rows.push_back(groupWithFooter(
        "Orvelle allows teachers to access and control your Vessa, including opening apps and navigating to websites, chapters, and pages."));

    const auto* courses = enrollmentController_ ? &enrollmentController_->courseList() : nullptr;
    std::shared_ptr<OVKCourse> first = courses && !courses->empty() ? courses->front() : nullptr;
    if ((configurationType_ & kTypeManaged) && first && first->isExpired()) {
        auto labelRow = [&](const char* identifier) {
            auto row = SHSpecifier::preferenceSpecifierNamed("", self, nullptr, nullptr, "", SHListItemCell, nullptr);
            row->setProperty(vorn::Value("PUPLabelTableViewCell"), SHCellClassKey);
            row->setIdentifier(identifier);
            return row;
        };
        if (first->validTrustedCertificatePersistentIDs().size() < first->trustedCertificatePersistentIDs().size()) {
            rows.push_back(SHSpecifier::groupSpecifierWithName(PUPLocalizedString("Teacher Authorization Expired")));
            rows.push_back(labelRow(kExpiredInstructorAuthorizationIdentifier));
        }
        if (!first->studentCredentialsAreValid()) {
            rows.push_back(SHSpecifier::groupSpecifierWithName(PUPLocalizedString("Student Authorization Expired")));
            rows.push_back(labelRow(kExpiredStudentAuthorizationIdentifier));
        }
    }
    if (!(configurationType_ & (kTypeManaged | kTypeSchoolRoster))) {
        auto invitations = courseInvitationSpecifiers();
        rows.insert(rows.end(), invitations.begin(), invitations.end());
    }
    auto classes = courseSpecifiers();
    rows.insert(rows.end(), classes.begin(), classes.end());

    mAutoAssistanceSpecifier.reset();
    if (autoAssistModifiable_.value_or(false)) {
        rows.push_back(groupWithFooter(autoAssistEnabled_.value_or(false)
                                           ? "Teachers will be able to assist you by controlling your Vessa, without prompting, when you are in their class."
                                           : "You will be prompted to join the class before a teacher can control your Vessa."));
        mAutoAssistanceSpecifier = SHSpecifier::preferenceSpecifierNamed(
            PUPLocalizedString("Join Classes"), self, nullptr,
            [weak](SHSpecifier&) {
                auto pane = weak.lock();
                return vorn::Value(pane ? pane->autoAttendDescription() : std::string());
            },
            "PUPDeviceControlSettingViewController", SHLinkListCell, nullptr);
        rows.push_back(mAutoAssistanceSpecifier);
    }

    const bool lock = modifiableForFeature(KWFeatureOrvelleLockDeviceAllowed);
    const bool screen = modifiableForFeature(KWFeatureOrvelleScreenObservationAllowed);
    if (!lock && !screen) return rows;
    rows.push_back(SHSpecifier::groupSpecifierWithName(PUPLocalizedString("ALLOW TEACHER TO")));
    auto permissionRow = [&](const char* titleKey, const char* feature) {
        auto row = SHSpecifier::preferenceSpecifierNamed(
            PUPLocalizedString(titleKey), self, nullptr,
            [weak](SHSpecifier& s) {
                auto pane = weak.lock();
                return vorn::Value(pane ? pane->permissionsDescriptionForSpecifier(s) : std::string());
            },
            "PUPPermissionsViewController", SHLinkListCell, nullptr);
        row->setIdentifier(feature);
        return row;
    };
    if (lock) rows.push_back(permissionRow("Lock Apps and Device", KWFeatureOrvelleLockDeviceAllowed));
    if (screen) rows.push_back(permissionRow("Streva and View Screen", KWFeatureOrvelleScreenObservationAllowed));
    return rows;
}

OrvelleSettingsViewController::Specifiers OrvelleSettingsViewController::courseSpecifiers() {
    std::weak_ptr<void> self = shared_from_this();
    Specifiers rows{SHSpecifier::groupSpecifierWithName(PUPLocalizedString("Classes"))};
    const auto* courses = enrollmentController_ ? &enrollmentController_->courseList() : nullptr;
    if (!courses || courses->empty()) {
        auto none = SHSpecifier::preferenceSpecifierNamed(PUPLocalizedString("No Classes"), self, nullptr, nullptr, "", SHListItemCell, nullptr);
        none->setProperty(vorn::Value(false), SHEnabledKey);
        rows.push_back(none);
        return rows;
    }
    for (const auto& course : *courses) {
        if (!course) continue;
        auto row = SHSpecifier::preferenceSpecifierNamed(course->courseName(), self, nullptr, nullptr, "PUPCourseSettingsViewController",
                                                         SHLinkCell, nullptr);
        row->setProperty(vorn::Value("PUPCourseCell"), SHCellClassKey);
        row->setIdentifier(course->identifier().stringValue());
        rows.push_back(row);
    }
    return rows;
}

OrvelleSettingsViewController::Specifiers OrvelleSettingsViewController::courseInvitationSpecifiers() {
    Specifiers rows;
    if (!enrollmentController_ || enrollmentController_->courseInvitations().empty()) return rows;
    const auto& invitations = enrollmentController_->courseInvitations();
    auto group = SHSpecifier::groupSpecifierWithName(
        PUPLocalizedString(invitations.size() == 1 ? "NEW CLASS INVITATION" : "NEW CLASS INVITATIONS"));
    group->setProperty(vorn::Value("PUPActivityIndicatorHeaderView"), SHHeaderCellClassGroupKey);
    rows.push_back(group);
    std::weak_ptr<void> self = shared_from_this();
    auto weak = weakSelf();
    for (const auto& invitation : invitations) {
        // An invitation without a course identifier cannot be accepted; one without a name shows an empty one.
        if (!invitation || !invitation->courseIdentifier()) continue;
        auto row = SHSpecifier::preferenceSpecifierNamed(PUPLocalizedFormat("Add %@", invitation->courseName().value_or("")), self, nullptr, nullptr, "",
                                                         SHButtonCell, nullptr);
        row->setProperty(vorn::Value("PUPCourseCell"), SHCellClassKey);
        row->setIdentifier(invitation->courseIdentifier()->stringValue());
        row->setButtonAction([weak](SHSpecifier& s) {
            if (auto pane = weak.lock()) pane->acceptInvitationForSpecifier(s);
        });
        rows.push_back(row);
    }
    return rows;
}

void OrvelleSettingsViewController::acceptInvitationForSpecifier(SHSpecifier& specifier) {
    auto group = RKMControlGroupIdentifier::initWithString(specifier.identifier());
    if (!group || !enrollmentController_) return;
    auto invitation = enrollmentController_->invitationWithCourseIdentifier(group->stringValue());
    if (!invitation || !invitation->courseIdentifier()) return;
    // An accepted invitation is not offered again.
    if (acceptedInvitationIdentifiers_.contains(invitation->courseIdentifier()->stringValue())) return;
    std::optional<vorn::Dictionary> defaults;
    if (adHocConfiguration_)
        if (const auto* information = adHocConfiguration_->dictionary(kOVKAdHocConfigurationDefaultStudentInformationKey))
            defaults = *information;
    auto sheet = std::make_shared<PUPEnrollmentViewController>(invitation, defaults);
    sheet->setDelegate(std::weak_ptr<PUPEnrollmentViewControllerDelegate>(weakSelf()));
    auto container = std::make_shared<NavigationController>(sheet);
    container->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    presentViewController(container, true);
}

void OrvelleSettingsViewController::enrollmentViewControllerDidAcceptInvitation(PUPEnrollmentViewController&,
                                                                                const RKMControlGroupIdentifier& courseIdentifier,
                                                                                const vorn::Dictionary& studentInformation,
                                                                                const std::string& pin) {
    acceptInvitationWithCourseIdentifier(courseIdentifier, studentInformation, pin);
}

void OrvelleSettingsViewController::acceptInvitationWithCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier,
                                                                         const vorn::Dictionary& studentInformation,
                                                                         const std::string& pin) {
    auto request = std::make_shared<OVKAcceptCourseInvitationRequest>();
    request->setCourseIdentifier(courseIdentifier);
    request->setStudentInformation(studentInformation);
    request->setPin(pin);
    auto operation = studentProxy_->enqueuedOperationForRequest(request);
    auto weak = weakSelf();
    operation->addTarget(weak, [weak](QNDOperation& op) {
        if (auto self = weak.lock()) self->acceptOperationDidFinish(op);
    }, QNDOperationEventFinished);
}

void OrvelleSettingsViewController::acceptOperationDidFinish(QNDOperation& operation) {
    auto* task = dynamic_cast<QNDTaskOperation*>(&operation);
    auto request = task ? std::dynamic_pointer_cast<OVKAcceptCourseInvitationRequest>(task->request()) : nullptr;
    if (!request || !request->courseIdentifier()) return;
    std::string identifier = request->courseIdentifier()->stringValue();
    if (!operation.error()) {
        acceptedInvitationIdentifiers_.insert(identifier);
        // Recorded in the controller too, so a lagging invitation update cannot undo it.
        if (enrollmentController_) enrollmentController_->didAcceptInvitationWithIdentifier(identifier);
    }
    // An error is not shown here; a later failure of the invitation comes through the controller.
    reloadSpecifierID(identifier, true);
}

void OrvelleSettingsViewController::willDisplayCell(TableView&, TableViewCell& cell, IndexPath indexPath) {
    auto row = specifierAtIndex(indexForIndexPath(indexPath));
    if (!row) return;
    const std::string& identifier = row->identifier();
    if (auto* course = dynamic_cast<PUPCourseCell*>(&cell)) {
        if (acceptedInvitationIdentifiers_.contains(identifier)) {
            course->setIsObserving(false);
            course->setCourseStatus(PUPCourseCell::InvitationAccepted);
        } else if (enrollmentController_ && enrollmentController_->invitationWithCourseIdentifier(identifier)) {
            course->setIsObserving(false);
            course->setCourseStatus(PUPCourseCell::Invitation);
        } else {
            // By identifier, not by row position: a row and the list can come from different moments.
            bool observing = false;
            if (enrollmentController_) {
                const auto& observers = enrollmentController_->observingInstructorIdentifiersByCourseIdentifiers();
                auto it = observers.find(identifier);
                observing = it != observers.end() && !it->second.empty() && enrollmentController_->courseWithIdentifier(identifier);
            }
            course->setIsObserving(observing);
            course->setCourseStatus(PUPCourseCell::Enrolled);
        }
        return;
    }
    if (auto* label = dynamic_cast<PUPLabelTableViewCell*>(&cell)) {
        const auto* courses = enrollmentController_ ? &enrollmentController_->courseList() : nullptr;
        std::shared_ptr<OVKCourse> first = courses && !courses->empty() ? courses->front() : nullptr;
        if (identifier == kExpiredInstructorAuthorizationIdentifier && first) {
            label->setLabelText(expiredInstructorAuthorizationText(first->trustedCertificatePersistentIDs().size(),
                                                                   first->validTrustedCertificatePersistentIDs().size()));
        } else if (identifier == kExpiredStudentAuthorizationIdentifier) {
            label->setLabelText(PUPLocalizedString("Your student authorization certificate has expired. You will be unable to join any "
                                                   "classes. Contact your administrator for assistance."));
        }
    }
}

std::string OrvelleSettingsViewController::expiredInstructorAuthorizationText(std::size_t trusted, std::size_t valid) {
    if (trusted == 1)
        return PUPLocalizedString("The teacher authorization certificate has expired. You will be unable to join any classes. Contact your "
                                  "administrator for assistance.");
    if (valid > 0)
        return PUPLocalizedFormat("%lu teacher authorization certificates have expired. You may not be able to join one or more classes. "
                                  "Contact your administrator for assistance.",
                                  std::to_string(trusted > valid ? trusted - valid : 0));
    return PUPLocalizedString("All teacher authorization certificates have expired. You will be unable to join any classes. Contact your "
                              "administrator for assistance.");
}

std::string OrvelleSettingsViewController::autoAttendDescription() const {
    return PUPLocalizedString(autoAssistEnabled_.value_or(false) ? "Automatically" : "Manually");
}

std::string OrvelleSettingsViewController::permissionsDescriptionForSpecifier(const SHSpecifier& specifier) const {
    std::uint64_t permission = permissionsForFeature(specifier.identifier());
    if ((permission & 3) == 3) return PUPLocalizedString("Ask");
    if (permission & 1) return PUPLocalizedString("Always");
    return PUPLocalizedString("Never");
}
