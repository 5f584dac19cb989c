#include "OrvelleKit/OVKCourseEnrollmentController.h"

#include "Foundation/KeyedArchiver.h"
#include "Log/Log.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDError.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKCourseInvitationRequests.h"
#include "OrvelleKit/OVKFetchCoursesRequest.h"
#include "OrvelleKit/OVKFetchCoursesResultObject.h"

namespace {

const vorn::Logger& enrollmentLog() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Enrollment");
    return logger;
}

// Courses are values from the daemon: equal when their archives are.
bool sameCourses(const OVKCourseEnrollmentController::Courses& a, const OVKCourseEnrollmentController::Courses& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i] || !b[i]) {
            if (a[i] != b[i]) return false;
            continue;
        }
        auto left = vorn::KeyedArchiver::archivedData(*a[i]);
        auto right = vorn::KeyedArchiver::archivedData(*b[i]);
        if (!left || !right || *left != *right) return false;
    }
    return true;
}

}  // namespace

OVKCourseEnrollmentController::OVKCourseEnrollmentController(std::shared_ptr<OVKPupilDaemonProxy> proxy,
                                                             std::weak_ptr<OVKCourseEnrollmentControllerDelegate> delegate)
    : proxy_(std::move(proxy)), delegate_(std::move(delegate)) {}

OVKCourseEnrollmentController::~OVKCourseEnrollmentController() {
    if (browse_) browse_->cancel();
}

void OVKCourseEnrollmentController::start() {
    proxy_->addObserver(std::weak_ptr<OVKPupilDaemonProxyObserver>(shared_from_this()));
    if (proxy_->isConnected()) daemonProxyDidConnect(*proxy_);
}

std::shared_ptr<OVKCourse> OVKCourseEnrollmentController::courseWithIdentifier(const std::string& identifier) const {
    for (const auto& course : courses_.get())
        if (course && course->identifier().stringValue() == identifier) return course;
    return nullptr;
}

std::shared_ptr<OVKCourseInvitation> OVKCourseEnrollmentController::invitationWithCourseIdentifier(const std::string& identifier) const {
    for (const auto& invitation : invitations_)
        if (invitation && invitation->courseIdentifier() && invitation->courseIdentifier()->stringValue() == identifier) return invitation;
    return nullptr;
}

template <class Result, class Apply>
void OVKCourseEnrollmentController::fetchInto(std::shared_ptr<vorn::Coding> request, const char* what, Apply apply) {
    auto operation = proxy_->enqueuedOperationForRequest(std::move(request));
    std::weak_ptr<OVKCourseEnrollmentController> weak = weak_from_this();
    operation->addTarget(weak, [weak, what, apply](QNDOperation& op) {
        auto self = weak.lock();
        if (!self) return;
        auto result = std::dynamic_pointer_cast<Result>(op.resultObject());
        if (op.error() || !result) {
            enrollmentLog().error("Could not fetch %{public}s: %{public}@", what,
                                  op.error() ? op.error()->description() : std::string("a result of another class"));
            return;
        }
        apply(*self, *result);
    }, QNDOperationEventFinished);
}

void OVKCourseEnrollmentController::fetchCourses() {
    fetchInto<OVKFetchCoursesResultObject>(std::make_shared<OVKFetchCoursesRequest>(), "courses",
                                           [](OVKCourseEnrollmentController& self, OVKFetchCoursesResultObject& result) {
                                               self.applyCourses(result.courses());
                                           });
}

void OVKCourseEnrollmentController::applyCourses(Courses courses) {
    if (sameCourses(courses, courses_.get())) return;
    courses_ = std::move(courses);
    if (auto delegate = delegate_.lock()) delegate->enrollmentControllerDidUpdateCourses(*this);
}

void OVKCourseEnrollmentController::fetchInvitations() {
    fetchInto<OVKFetchCourseInvitationsResultObject>(
        std::make_shared<OVKFetchCourseInvitationsRequest>(), "course invitations",
        [](OVKCourseEnrollmentController& self, OVKFetchCourseInvitationsResultObject& result) {
            const auto& ids = result.acceptedInvitationIdentifiers();
            self.applyInvitations(result.courseInvitations(), std::set<std::string>(ids.begin(), ids.end()));
        });
}

void OVKCourseEnrollmentController::didAcceptInvitationWithIdentifier(const std::string& identifier) {
    locallyAccepted_.insert(identifier);
    accepted_.insert(identifier);
}

void OVKCourseEnrollmentController::applyInvitations(Invitations invitations, std::set<std::string> accepted) {
    std::erase(invitations, nullptr);
    // Acceptances the daemon took stay accepted while their invitation is open.
    std::erase_if(locallyAccepted_, [&](const std::string& id) {
        return std::none_of(invitations.begin(), invitations.end(), [&](const auto& invitation) {
            return invitation->courseIdentifier() && invitation->courseIdentifier()->stringValue() == id;
        });
    });
    accepted.insert(locallyAccepted_.begin(), locallyAccepted_.end());
    bool same = invitations.size() == invitations_.size() && accepted == accepted_;
    for (std::size_t i = 0; same && i < invitations.size(); ++i) {
        auto left = vorn::KeyedArchiver::archivedData(*invitations[i]);
        auto right = vorn::KeyedArchiver::archivedData(*invitations_[i]);
        same = left && right && *left == *right;
    }
    if (same) return;
    invitations_ = std::move(invitations);
    accepted_ = std::move(accepted);
    if (auto delegate = delegate_.lock()) delegate->enrollmentControllerDidUpdateInvitations(*this);
}

void OVKCourseEnrollmentController::startBrowsing() {
    if (browse_) browse_->cancel();
    auto operation = proxy_->operationForRequest(std::make_shared<OVKBrowseForCourseInvitationsRequest>());
    operation->setNotificationDelegate(std::weak_ptr<QNDTaskOperationNotificationDelegate>(shared_from_this()));
    browse_ = operation;
    proxy_->enqueueOperation(operation);
}

void OVKCourseEnrollmentController::taskOperationDidPostNotification(QNDTaskOperation& operation, const std::string& name,
                                                                     const vorn::Dictionary& userInfo) {
    if (&operation != browse_.get()) return;
    if (name == OVKCourseInvitationDidFailNotificationName) {
        auto identifier = userInfo.string(OVKCourseInvitationIdentifierUserInfoKey);
        auto reason = userInfo.string(OVKCourseInvitationLocalizedReasonUserInfoKey);
        if (identifier) {
            accepted_.erase(*identifier);
            locallyAccepted_.erase(*identifier);
            if (auto delegate = delegate_.lock())
                delegate->enrollmentControllerInvitationWithIdentifierDidFail(*this, *identifier, reason.value_or(std::string()));
        }
    }
    // Every change of the invitations is read back whole: the notices say what changed, the fetch what is.
    fetchInvitations();
    if (name == OVKCourseInvitationDidSucceedNotificationName) fetchCourses();
}

void OVKCourseEnrollmentController::daemonProxyDidConnect(OVKPupilDaemonProxy&) {
    fetchCourses();
    fetchInvitations();
    startBrowsing();
}

void OVKCourseEnrollmentController::daemonProxyDidReceiveNotification(OVKPupilDaemonProxy&, const std::string& name,
                                                                      const vorn::Dictionary&) {
    if (name == OVKPupilConfigurationDidChangeNotificationName) fetchCourses();
}
