#include "OrvelleKit/OVKMonitorExpiredCoursesInteraction.h"

#include "Quendle/QNDError.h"
#include "Quendle/QNDQueueFunctions.h"

OVKMonitorExpiredCoursesInteraction::OVKMonitorExpiredCoursesInteraction(std::shared_ptr<OVKPupilDaemonProxy> proxy,
                                                                         std::shared_ptr<OVKCourseEnrollmentController> enrollmentController,
                                                                         std::shared_ptr<OVKExpiredCoursesInteractionDelegate> delegate)
    : proxy_(std::move(proxy)), enrollmentController_(std::move(enrollmentController)), delegate_(std::move(delegate)) {}

OVKMonitorExpiredCoursesInteraction::~OVKMonitorExpiredCoursesInteraction() { stopWatching(); }

void OVKMonitorExpiredCoursesInteraction::main() {
    // The courses live on the main thread; watch them there.
    std::weak_ptr<vorn::Operation> weak = weak_from_this();
    qnd_performBlockOnMainRunLoop([weak] {
        auto self = std::static_pointer_cast<OVKMonitorExpiredCoursesInteraction>(weak.lock());
        if (!self || self->isCancelled() || !self->enrollmentController_) return;
        self->watching_ = true;
        self->enrollmentController_->courses().addObserver(&self->context_, vorn::ObservingOptions::Initial, [weak](const auto&) {
            if (auto me = std::static_pointer_cast<OVKMonitorExpiredCoursesInteraction>(weak.lock())) me->coursesDidChange();
        });
    });
}

void OVKMonitorExpiredCoursesInteraction::coursesDidChange() {
    if (isCancelled() || !delegate_) return;
    std::vector<std::shared_ptr<OVKCourse>> newlyExpired;
    std::set<std::string> listed;
    for (const auto& course : enrollmentController_->courseList()) {
        if (!course) continue;
        const std::string id = course->identifier().stringValue();
        listed.insert(id);
        if (course->isExpired() && !prompted_.contains(id)) newlyExpired.push_back(course);
    }
    if (prompting_) {
        std::erase_if(pendingPrompt_, [&](const std::string& id) { return !listed.contains(id); });
        if (pendingPrompt_.empty()) {
            prompting_ = false;
            delegate_->interactionNoLongerWantsToPromptCourseExpiration(*this);
        }
    }
    if (newlyExpired.empty()) return;
    for (const auto& course : newlyExpired) {
        prompted_.insert(course->identifier().stringValue());
        pendingPrompt_.insert(course->identifier().stringValue());
    }
    prompting_ = true;
    std::weak_ptr<vorn::Operation> weak = weak_from_this();
    delegate_->interactionWillRemoveExpiredCourses(*this, newlyExpired, [weak] {
        auto self = std::static_pointer_cast<OVKMonitorExpiredCoursesInteraction>(weak.lock());
        if (!self) return;
        self->prompting_ = false;
        self->pendingPrompt_.clear();
    });
}

void OVKMonitorExpiredCoursesInteraction::stopWatching() {
    if (watching_ && enrollmentController_) enrollmentController_->courses().removeObservers(&context_);
    watching_ = false;
}

void OVKMonitorExpiredCoursesInteraction::cancel() {
    QNDOperation::cancel();
    std::weak_ptr<vorn::Operation> weak = weak_from_this();
    qnd_performBlockOnMainRunLoop([weak] {
        auto self = std::static_pointer_cast<OVKMonitorExpiredCoursesInteraction>(weak.lock());
        if (!self) return;
        self->stopWatching();
        if (self->prompting_ && self->delegate_) self->delegate_->interactionNoLongerWantsToPromptCourseExpiration(*self);
        self->prompting_ = false;
        self->delegate_.reset();
        self->endOperationWithError(vorn::Error(QNDErrorDomain, 404));
    });
}
