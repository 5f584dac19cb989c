#include "PUPRemoteRequestPolicy.h"

#include "Foundation/KeyedArchiver.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// Requests that only the student's own device makes: the settings pane, the
// login window and local tools. A remote session asking for one is answered as
// for a request nobody serves. Not here: leaving one course (a teacher may end
// its own course, the course rule holds it to that one), the staged
// certificate (answered for the requesting session's own course, and public) and
// the connect-without-beacon assertion (held for the requesting session only).
constexpr std::string_view kLocalOnlyRequestClassNames[] = {
    // sharing: only the student's own clients share, and learn whom they may share with
    "OVKShareRequest",
    "OVKBrowseForShareTargetsRequest",
    // configuration and ad-hoc settings
    "OVKFetchAdHocConfigurationRequest",
    "OVKSetAdHocConfigurationRequest",
    "OVKFetchOrvelleConfigurationRequest",
    "OVKFetchConfigurationTypeRequest",
    "OVKFetchRestrictionsRequest",
    "OVKFetchSettingsUIVisibilityRequest",
    "OVKSettingsUIVisibilitySubscriptionRequest",
    // permissions
    "OVKFetchCoursePermissionsRequest",
    "OVKSetCoursePermissionRequest",
    // state dumps
    "OVKFetchPupilDaemonStateRequest",
    // identities and credentials
    "OVKFetchIdentitiesRequest",
    "OVKGenerateIdentityRequest",
    "OVKFetchMDMIdentityRequest",
    "OVKDumpRSVCredentialsRequest",
    // invitations the student accepts on the device
    "OVKAcceptCourseInvitationRequest",
    "OVKBrowseForCourseInvitationsRequest",
    "OVKFetchCourseInvitationsRequest",
    // messaging
    "OVKSendQMXMessageRequest",
    "OVKListenForQMXMessagesRequest",
    "OVKFetchInstructorEndpointRequest",
    "OVKDumpQMXInfoRequest",
    // the student's courses: a teacher learns of its own course from the session, never of the others
    "OVKFetchCoursesRequest",
    // the student's own card and enrollment choices
    "OVKFetchMeCardRequest",
    "OVKLeaveControlGroupsRequest",
    "OVKJoinControlGroupRequest",
    "OVKSetRequestingUnenrollmentFromControlGroupRequest",
    "OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest",
    "OVKRefreshRSVCoursesRequest",
    "OVKPupilDaemonActivityAssertionRequest",
    // every course's sessions and teachers, which a teacher of one course must not read
    "OVKFetchActiveStudentCourseIdentifiersRequest",
    "OVKFetchActiveInstructorsRequest",
    "OVKActiveStudentCoursesSubscriptionRequest",
};

void collectCourses(const vorn::Value& value, std::set<RKMControlGroupIdentifier>& courses) {
    if (const auto* text = value.asString()) {
        if (auto group = RKMControlGroupIdentifier::initWithString(*text)) courses.insert(*group);
        if (auto session = RKMControlSessionIdentifier::initWithString(*text)) courses.insert(session->groupIdentifier());
    } else if (const auto* array = value.asArray()) {
        for (const auto& item : *array) collectCourses(item, courses);
    } else if (const auto* dictionary = value.asDictionary()) {
        for (const auto& [key, item] : *dictionary) {
            if (auto group = RKMControlGroupIdentifier::initWithString(key)) courses.insert(*group);
            collectCourses(item, courses);
        }
    }
}

}  // namespace

bool PUPRemoteRequestPolicy::isLocalOnlyRequestClassName(std::string_view requestClassName) {
    return std::find(std::begin(kLocalOnlyRequestClassNames), std::end(kLocalOnlyRequestClassNames), requestClassName) !=
           std::end(kLocalOnlyRequestClassNames);
}

std::set<RKMControlGroupIdentifier> PUPRemoteRequestPolicy::coursesNamedByRequest(const vorn::Coding& request) {
    std::set<RKMControlGroupIdentifier> courses;
    // The archive's contents as a value: the strings and keys its bytes would
    // carry, without writing them out and reading them back.
    if (auto archive = vorn::KeyedArchiver::archivedValue(request)) collectCourses(*archive, courses);
    return courses;
}

std::optional<std::string> PUPRemoteRequestPolicy::refusalForRemoteRequest(
    const vorn::Coding& request, const std::optional<RKMControlSessionIdentifier>& session) {
    if (isLocalOnlyRequestClassName(request.className())) return std::string(request.className());
    for (const auto& course : coursesNamedByRequest(request))
        if (!session || course != session->groupIdentifier())
            return std::string(request.className()) + " naming course " + course.stringValue();
    return std::nullopt;
}

std::optional<std::string> PUPRemoteRequestPolicy::instructorIdentifier(const std::optional<std::string>& reported,
                                                                        const std::optional<std::string>& certificateCommonName) {
    if (!reported || reported->empty() || !certificateCommonName) return std::nullopt;
    std::string_view name = *certificateCommonName;
    if (name == *reported) return reported;
    // A teacher's identity names its owner after the "leader:" mark: "leader: t1 <UUID>".
    constexpr std::string_view kMark = "leader:";
    if (name.size() < kMark.size() ||
        !std::equal(kMark.begin(), kMark.end(), name.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return std::nullopt;
    name.remove_prefix(kMark.size());
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    if (name.substr(0, reported->size()) != *reported) return std::nullopt;
    name.remove_prefix(reported->size());
    if (!name.empty() && name.front() != ' ') return std::nullopt;
    return reported;
}
