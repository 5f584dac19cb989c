// Watches the enrollment controller's courses while the settings pane shows:
// courses that became expired (OVKCourse::isExpired) are handed to the
// delegate once each, with a handler the delegate calls after the student
// acknowledged them; when they are no longer listed before that, the
// delegate is told the prompt is withdrawn. It removes nothing itself.
//
//   auto watch = std::make_shared<OVKMonitorExpiredCoursesInteraction>(proxy, controller, alert);
//   ovk_backgroundQueue().addOperation(watch);
//   ...
//   watch->cancel();                           // ends the watch
//
// The delegate is held strongly until the watch ends; it is called on the main thread.
#pragma once

#include "OrvelleKit/OVKCourseEnrollmentController.h"
#include "Quendle/QNDOperation.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

class OVKMonitorExpiredCoursesInteraction;

class OVKExpiredCoursesInteractionDelegate {
public:
    virtual ~OVKExpiredCoursesInteractionDelegate() = default;
    virtual void interactionWillRemoveExpiredCourses(OVKMonitorExpiredCoursesInteraction&,
                                                     const std::vector<std::shared_ptr<OVKCourse>>& courses,
                                                     std::function<void()> acknowledgementHandler) = 0;
    virtual void interactionNoLongerWantsToPromptCourseExpiration(OVKMonitorExpiredCoursesInteraction&) = 0;
    virtual void interactionDidEncounterError(OVKMonitorExpiredCoursesInteraction&, const vorn::Error&) = 0;
};

class OVKMonitorExpiredCoursesInteraction : public QNDOperation {
public:
    OVKMonitorExpiredCoursesInteraction(std::shared_ptr<OVKPupilDaemonProxy> proxy,
                                        std::shared_ptr<OVKCourseEnrollmentController> enrollmentController,
                                        std::shared_ptr<OVKExpiredCoursesInteractionDelegate> delegate);
    ~OVKMonitorExpiredCoursesInteraction() override;

    bool isAsynchronous() const override { return true; }
    void main() override;
    void cancel() override;
    bool isPrompting() const { return prompting_; }

private:
    void coursesDidChange();
    void stopWatching();

    std::shared_ptr<OVKPupilDaemonProxy> proxy_;
    std::shared_ptr<OVKCourseEnrollmentController> enrollmentController_;
    std::shared_ptr<OVKExpiredCoursesInteractionDelegate> delegate_;
    std::set<std::string> prompted_;       // course identifiers handed over once
    std::set<std::string> pendingPrompt_;  // handed over, not yet acknowledged
    bool prompting_ = false;
    bool watching_ = false;
    int context_ = 0;
};
