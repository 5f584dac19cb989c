// Which courses are in range and since when. The daemon tells it the courses of
// each in-range report (removals first, then finds); every task operation's
// context gets the first-seen date of its course, which is where a teacher's
// event-log fetch starts.
//
//   PUPCoursePresenceTracker tracker(dateProvider);
//   tracker.foundCourseIdentifier(course);                  // first seen now
//   tracker.firstSeenDateForCourseIdentifier(course);       // that date while present
//   tracker.removedCourseIdentifier(course);                // a later find gets a new date
//
// The device's own courses (managed and ad-hoc KIP groups) answer the distant
// past, any course not present the distant future. Main thread.
#pragma once

#include "PUPDateProviderProtocol.h"
#include "PUPPresenceMetadata.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

class PUPCoursePresenceTracker {
public:
    // The provider is required.
    explicit PUPCoursePresenceTracker(std::shared_ptr<PUPDateProviderProtocol> dateProvider);

    void foundCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier);
    void removedCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier);
    std::set<RKMControlGroupIdentifier> presentCourseIdentifiers() const;
    std::optional<vorn::Date> firstSeenDateForCourseIdentifier(const std::optional<RKMControlGroupIdentifier>& courseIdentifier) const;
    // The browser's in-range courses: courses no longer among them are removed, then each is found.
    void updateInRangeCourseIdentifiers(const std::set<RKMControlGroupIdentifier>& courseIdentifiers);

private:
    std::shared_ptr<PUPDateProviderProtocol> dateProvider_;
    std::map<RKMControlGroupIdentifier, PUPPresenceMetadata> metadataByCourseIdentifier_;
};
