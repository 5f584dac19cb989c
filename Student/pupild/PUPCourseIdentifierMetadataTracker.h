// Per-course values that live as long as the course has a connected class
// session: the daemon tells it every connect and disconnect of a session with a
// course; the mascot-and-colour operation keeps its once-per-connection mark here.
//
//   auto& tracker = PUPCourseIdentifierMetadataTracker::sharedTracker();
//   tracker.classSessionDidConnectWithCourseIdentifier(course);      // count 1, empty table
//   tracker.setValue(true, "Key", course);
//   tracker.classSessionDidDisconnectWithCourseIdentifier(course);   // count 0, table gone
//
// Connects and disconnects follow network events, so an unbalanced disconnect
// is logged as a fault and leaves the count at 0. Main thread.
#pragma once

#include "Foundation/Value.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class PUPCourseIdentifierMetadataTracker {
public:
    static PUPCourseIdentifierMetadataTracker& sharedTracker();

    void classSessionDidConnectWithCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier);
    void classSessionDidDisconnectWithCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier);
    // Nothing is stored for a course without a connection.
    void setValue(vorn::Value value, const std::string& key, const RKMControlGroupIdentifier& courseIdentifier);
    void removeValueForKey(const std::string& key, const RKMControlGroupIdentifier& courseIdentifier);
    std::optional<vorn::Value> valueForKey(const std::string& key, const RKMControlGroupIdentifier& courseIdentifier) const;
    std::uint64_t numberOfConnectionsForCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier) const;

private:
    PUPCourseIdentifierMetadataTracker() = default;
    std::map<RKMControlGroupIdentifier, vorn::Dictionary> metadataByCourseIdentifier_;
    std::map<RKMControlGroupIdentifier, std::uint64_t> connectionsByCourseIdentifier_;
};
