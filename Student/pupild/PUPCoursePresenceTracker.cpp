#include "PUPCoursePresenceTracker.h"

#include "Foundation/Assert.h"

PUPCoursePresenceTracker::PUPCoursePresenceTracker(std::shared_ptr<PUPDateProviderProtocol> dateProvider)
    : dateProvider_(std::move(dateProvider)) {
    VORN_PARAMETER_ASSERT_NAMED(dateProvider_, "dateProvider");
}

void PUPCoursePresenceTracker::foundCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier) {
    if (metadataByCourseIdentifier_.contains(courseIdentifier)) return;
    metadataByCourseIdentifier_.emplace(courseIdentifier, PUPPresenceMetadata(courseIdentifier, dateProvider_->currentDate()));
}

void PUPCoursePresenceTracker::removedCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier) {
    metadataByCourseIdentifier_.erase(courseIdentifier);
}

std::set<RKMControlGroupIdentifier> PUPCoursePresenceTracker::presentCourseIdentifiers() const {
    std::set<RKMControlGroupIdentifier> courses;
    for (const auto& [course, metadata] : metadataByCourseIdentifier_) courses.insert(course);
    return courses;
}

std::optional<vorn::Date> PUPCoursePresenceTracker::firstSeenDateForCourseIdentifier(
    const std::optional<RKMControlGroupIdentifier>& courseIdentifier) const {
    if (!courseIdentifier) return std::nullopt;
    if (*courseIdentifier == RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier() ||
        *courseIdentifier == RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier())
        return dateProvider_->distantPast();
    if (auto it = metadataByCourseIdentifier_.find(*courseIdentifier); it != metadataByCourseIdentifier_.end())
        return it->second.firstSeenDate();
    return dateProvider_->distantFuture();
}

void PUPCoursePresenceTracker::updateInRangeCourseIdentifiers(const std::set<RKMControlGroupIdentifier>& courseIdentifiers) {
    for (const auto& present : presentCourseIdentifiers())
        if (!courseIdentifiers.contains(present)) removedCourseIdentifier(present);
    for (const auto& course : courseIdentifiers) foundCourseIdentifier(course);
}
