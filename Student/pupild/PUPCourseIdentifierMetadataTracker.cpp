#include "PUPCourseIdentifierMetadataTracker.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"

PUPCourseIdentifierMetadataTracker& PUPCourseIdentifierMetadataTracker::sharedTracker() {
    static PUPCourseIdentifierMetadataTracker tracker;
    return tracker;
}

void PUPCourseIdentifierMetadataTracker::classSessionDidConnectWithCourseIdentifier(const RKMControlGroupIdentifier& courseIdentifier) {
    VORN_ASSERT_MAIN_THREAD();
    auto& count = connectionsByCourseIdentifier_[courseIdentifier];
    if (count == 0) metadataByCourseIdentifier_[courseIdentifier] = vorn::Dictionary();
    ++count;
}

void PUPCourseIdentifierMetadataTracker::classSessionDidDisconnectWithCourseIdentifier(
    const RKMControlGroupIdentifier& courseIdentifier) {
    VORN_ASSERT_MAIN_THREAD();
    auto it = connectionsByCourseIdentifier_.find(courseIdentifier);
    if (it == connectionsByCourseIdentifier_.end() || it->second == 0) {
        static const vorn::Logger log("com.quorvin.orvelle", "General");
        log.fault("Expected balanced calls between `-classSessionDidConnectWithCourseIdentifier` and "
                  "`-classSessionDidDisconnectWithCourseIdentifier` (course %{public}@)",
                  courseIdentifier.stringValue());
        return;
    }
    if (--it->second == 0) {
        connectionsByCourseIdentifier_.erase(it);
        metadataByCourseIdentifier_.erase(courseIdentifier);
    }
}

void PUPCourseIdentifierMetadataTracker::setValue(vorn::Value value, const std::string& key,
                                                  const RKMControlGroupIdentifier& courseIdentifier) {
    if (auto it = metadataByCourseIdentifier_.find(courseIdentifier); it != metadataByCourseIdentifier_.end())
        it->second.set(key, std::move(value));
}

void PUPCourseIdentifierMetadataTracker::removeValueForKey(const std::string& key, const RKMControlGroupIdentifier& courseIdentifier) {
    if (auto it = metadataByCourseIdentifier_.find(courseIdentifier); it != metadataByCourseIdentifier_.end()) it->second.erase(key);
}

std::optional<vorn::Value> PUPCourseIdentifierMetadataTracker::valueForKey(const std::string& key,
                                                                          const RKMControlGroupIdentifier& courseIdentifier) const {
    auto it = metadataByCourseIdentifier_.find(courseIdentifier);
    if (it == metadataByCourseIdentifier_.end()) return std::nullopt;
    if (const auto* value = it->second.find(key)) return *value;
    return std::nullopt;
}

std::uint64_t PUPCourseIdentifierMetadataTracker::numberOfConnectionsForCourseIdentifier(
    const RKMControlGroupIdentifier& courseIdentifier) const {
    auto it = connectionsByCourseIdentifier_.find(courseIdentifier);
    return it == connectionsByCourseIdentifier_.end() ? 0 : it->second;
}
