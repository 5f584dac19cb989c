// The expired-course watch's delegate while the root pane shows: one
// acknowledgement alert per course about to be removed, in name order
// (digits by value), one after another; then the watch's handler, once, on
// the main run loop. A withdrawal cancels what is not yet shown.
//
//   auto alert = PUPExpiredCoursesAlert::make(pane);
//   auto watch = std::make_shared<OVKMonitorExpiredCoursesInteraction>(proxy, controller, alert);
//
// Main thread only. Released, it cancels what it still has queued.
#pragma once

#include "OrvelleKit/OVKMonitorExpiredCoursesInteraction.h"
#include "Quendle/QNDSerialOperationQueue.h"
#include "UI/ViewController.h"

#include <memory>

class PUPExpiredCoursesAlert : public OVKExpiredCoursesInteractionDelegate,
                               public std::enable_shared_from_this<PUPExpiredCoursesAlert> {
public:
    static std::shared_ptr<PUPExpiredCoursesAlert> make(const std::shared_ptr<vorn::ui::ViewController>& presentingViewController);
    explicit PUPExpiredCoursesAlert(const std::shared_ptr<vorn::ui::ViewController>& presentingViewController);  // use make()
    ~PUPExpiredCoursesAlert() override;

    std::shared_ptr<vorn::ui::ViewController> presentingViewController() const { return presenting_.lock(); }
    void setPresentingViewController(const std::shared_ptr<vorn::ui::ViewController>& controller) { presenting_ = controller; }

    void interactionWillRemoveExpiredCourses(OVKMonitorExpiredCoursesInteraction&, const std::vector<std::shared_ptr<OVKCourse>>& courses,
                                             std::function<void()> acknowledgementHandler) override;
    void interactionNoLongerWantsToPromptCourseExpiration(OVKMonitorExpiredCoursesInteraction&) override;
    void interactionDidEncounterError(OVKMonitorExpiredCoursesInteraction&, const vorn::Error& error) override;

    void presentCourseAlertWithCourses(const std::vector<std::shared_ptr<OVKCourse>>& courses, std::function<void()> completionHandler);
    // Courses in the order the student reads them: locale-aware, digits by value.
    static std::vector<std::shared_ptr<OVKCourse>> sortedByName(std::vector<std::shared_ptr<OVKCourse>> courses);

private:
    std::shared_ptr<QNDSerialOperationQueue> mSerialOperationQueue;
    std::weak_ptr<vorn::ui::ViewController> presenting_;
};
