// The courses and invitations the settings pane shows, kept current from the
// student daemon: courses are fetched when the proxy connects and on each
// configuration notice; the delegate hears only of real changes.
//
//   auto controller = std::make_shared<OVKCourseEnrollmentController>(proxy, weak_from_this());
//   controller->start();                          // observes the proxy (weakly)
//   for (const auto& course : controller->courses().get()) ...
//
// Main thread only; delegate calls come on the main thread.
#pragma once

#include "Foundation/Observable.h"
#include "OrvelleKit/OVKCourse.h"
#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/OVKPupilDaemonProxy.h"
#include "Quendle/QNDTaskOperation.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline constexpr const char* OVKPupilConfigurationDidChangeNotificationName = "com.quorvin.pupild.configuration.didchange";

class OVKCourseEnrollmentController;

class OVKCourseEnrollmentControllerDelegate {
public:
    virtual ~OVKCourseEnrollmentControllerDelegate() = default;
    virtual void enrollmentControllerDidUpdateCourses(OVKCourseEnrollmentController&) {}
    virtual void enrollmentControllerDidUpdateActiveCourses(OVKCourseEnrollmentController&) {}
    virtual void enrollmentControllerDidUpdateInvitations(OVKCourseEnrollmentController&) {}
    virtual void enrollmentControllerInvitationWithIdentifierDidFail(OVKCourseEnrollmentController&, const std::string& /*identifier*/,
                                                                     const std::string& /*localizedReason*/) {}
};

class OVKCourseEnrollmentController : public std::enable_shared_from_this<OVKCourseEnrollmentController>,
                                      public OVKPupilDaemonProxyObserver,
                                      public QNDTaskOperationNotificationDelegate {
public:
    using Courses = std::vector<std::shared_ptr<OVKCourse>>;
    using Invitations = std::vector<std::shared_ptr<OVKCourseInvitation>>;

    OVKCourseEnrollmentController(std::shared_ptr<OVKPupilDaemonProxy> proxy,
                                  std::weak_ptr<OVKCourseEnrollmentControllerDelegate> delegate);
    ~OVKCourseEnrollmentController() override;
    // Starts following the daemon: fetches now when the proxy is connected.
    void start();

    vorn::Observable<Courses>& courses() { return courses_; }
    const Courses& courseList() const { return courses_.get(); }
    const Invitations& courseInvitations() const { return invitations_; }
    const std::set<std::string>& acceptedInvitationIdentifiers() const { return accepted_; }
    const std::map<std::string, std::vector<std::string>>& observingInstructorIdentifiersByCourseIdentifiers() const {
        return observing_;
    }
    std::shared_ptr<OVKCourse> courseWithIdentifier(const std::string& identifier) const;
    std::shared_ptr<OVKCourseInvitation> invitationWithCourseIdentifier(const std::string& identifier) const;

    // Fetches the courses again.
    void fetchCourses();
    // Fetches the invitations and accepted identifiers again.
    void fetchInvitations();
    // The student accepted this invitation and the daemon took the acceptance: it
    // counts as accepted until the daemon reports it failed or the invitation
    // goes, also when a fetch that left before the acceptance answers after it.
    void didAcceptInvitationWithIdentifier(const std::string& identifier);

    void daemonProxyDidConnect(OVKPupilDaemonProxy&) override;
    void daemonProxyDidReceiveNotification(OVKPupilDaemonProxy&, const std::string& name, const vorn::Dictionary&) override;
    void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name, const vorn::Dictionary& userInfo) override;

private:
    // Sends a fetch and hands its result of class Result to `apply`; failures are logged, the state stays.
    template <class Result, class Apply> void fetchInto(std::shared_ptr<vorn::Coding> request, const char* what, Apply apply);
    void applyCourses(Courses courses);
    void applyInvitations(Invitations invitations, std::set<std::string> accepted);
    void startBrowsing();

    std::shared_ptr<OVKPupilDaemonProxy> proxy_;
    std::weak_ptr<OVKCourseEnrollmentControllerDelegate> delegate_;
    vorn::Observable<Courses> courses_;
    Invitations invitations_;
    std::set<std::string> accepted_;
    std::set<std::string> locallyAccepted_;
    std::map<std::string, std::vector<std::string>> observing_;
    std::shared_ptr<QNDOperation> browse_;
};
