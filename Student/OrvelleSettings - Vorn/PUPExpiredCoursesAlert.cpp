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

namespace {

// Locale-aware order with runs of digits compared by value ("Art 2" before
// "Art 10"), whether or not the collator offers a numeric mode itself.
int compareNames(const QCollator& collator, const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit(), db = b[j].isDigit();
        qsizetype ei = i, ej = j;
        while (ei < a.size() && a[ei].isDigit() == da) ++ei;
        while (ej < b.size() && b[ej].isDigit() == db) ++ej;
        const QString ra = a.mid(i, ei - i), rb = b.mid(j, ej - j);
        int order = 0;
        if (da && db) {
            QString ta = ra, tb = rb;
            while (ta.size() > 1 && ta[0] == u'0') ta.remove(0, 1);
            while (tb.size() > 1 && tb[0] == u'0') tb.remove(0, 1);
            order = ta.size() != tb.size() ? (ta.size() < tb.size() ? -1 : 1) : ta.compare(tb);
        } else {
            order = collator.compare(ra, rb);
        }
        if (order != 0) return order < 0 ? -1 : 1;
        i = ei;
        j = ej;
    }
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

}  // namespace

std::vector<std::shared_ptr<OVKCourse>> PUPExpiredCoursesAlert::sortedByName(std::vector<std::shared_ptr<OVKCourse>> courses) {
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(courses.begin(), courses.end(), [&](const auto& a, const auto& b) {
        return compareNames(collator, QString::fromStdString(a->courseName()), QString::fromStdString(b->courseName())) < 0;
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
