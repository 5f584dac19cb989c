#include "PUPExpiredCoursesAlert.h"

#include "Foundation/Assert.h"
#include "Foundation/BlockOperation.h"
#include "OVKPresentAlertOperation.h"
#include "OrvelleKit/OVKExpiredCourseAlertText.h"
#include "PUPGlobalErrorHandler.h"
#include "Quendle/QNDQueueFunctions.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>

std::shared_ptr<PUPExpiredCoursesAlert> PUPExpiredCoursesAlert::make(const std::shared_ptr<vorn::ui::ViewController>& presenting) {
    VORN_PARAMETER_ASSERT(presenting);
    return std::make_shared<PUPExpiredCoursesAlert>(presenting);
}

PUPExpiredCoursesAlert::PUPExpiredCoursesAlert(const std::shared_ptr<vorn::ui::ViewController>& presenting)
    : mSerialOperationQueue(std::make_shared<QNDSerialOperationQueue>("com.quorvin.orvelle.expiredCourses")), presenting_(presenting) {}

PUPExpiredCoursesAlert::~PUPExpiredCoursesAlert() { mSerialOperationQueue->cancelAllOperations(); }

std::vector<std::shared_ptr<OVKCourse>> PUPExpiredCoursesAlert::sortedByName(std::vector<std::shared_ptr<OVKCourse>> courses) {
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(courses.begin(), courses.end(), [&](const auto& a, const auto& b) {
        return collator.compare(QString::fromStdString(a->courseName()), QString::fromStdString(b->courseName())) < 0;
    });
    return courses;
}

void PUPExpiredCoursesAlert::interactionWillRemoveExpiredCourses(OVKMonitorExpiredCoursesInteraction&,
                                                                 const std::vector<std::shared_ptr<OVKCourse>>& courses,
                                                                 std::function<void()> acknowledgementHandler) {
    VORN_PARAMETER_ASSERT(acknowledgementHandler);
    VORN_PARAMETER_ASSERT(!courses.empty());
    std::vector<std::shared_ptr<OVKCourse>> present;
    for (const auto& course : courses)
        if (course) present.push_back(course);
    VORN_PARAMETER_ASSERT(!present.empty());
    presentCourseAlertWithCourses(sortedByName(std::move(present)), std::move(acknowledgementHandler));
}

void PUPExpiredCoursesAlert::presentCourseAlertWithCourses(const std::vector<std::shared_ptr<OVKCourse>>& courses,
                                                           std::function<void()> completionHandler) {
    VORN_PARAMETER_ASSERT(completionHandler);
    VORN_PARAMETER_ASSERT(!courses.empty());
    for (const auto& course : courses) {
        OVKExpiredCourseAlertText text(*course);
        mSerialOperationQueue->addOperation(std::make_shared<OVKPresentAlertOperation>(presentingViewController(), text.title(),
                                                                                       text.message(), text.acknowledgeOptionTitle()));
    }
    mSerialOperationQueue->addOperation(std::make_shared<vorn::BlockOperation>([handler = std::move(completionHandler)] {
        qnd_performBlockOnMainRunLoop(handler);
    }));
}

void PUPExpiredCoursesAlert::interactionNoLongerWantsToPromptCourseExpiration(OVKMonitorExpiredCoursesInteraction&) {
    mSerialOperationQueue->cancelAllOperations();
}

void PUPExpiredCoursesAlert::interactionDidEncounterError(OVKMonitorExpiredCoursesInteraction&, const vorn::Error& error) {
    PUPGlobalErrorHandler::handleError(error);
}
