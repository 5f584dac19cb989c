// The invitation requests of the settings pane: the open invitations and the
// accepted identifiers once, and a browse that reports every change as task
// notifications (OVKCourseInvitationsUpdatedNotificationName, …DidSucceed…,
// …DidFail…) until it is cancelled; accepting is OVKAcceptCourseInvitationRequest.
#pragma once

#include "OrvelleKit/OVKAcceptCourseInvitationRequest.h"
#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKResultObject.h"

#include <set>
#include <string>
#include <vector>

class OVKFetchCourseInvitationsRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKFetchCourseInvitationsRequest)
};
OVK_REGISTER_REQUEST(OVKFetchCourseInvitationsRequest)

class OVKBrowseForCourseInvitationsRequest final : public OVKRequest {
    OVK_CODING_NO_FIELDS(OVKBrowseForCourseInvitationsRequest)
};
OVK_REGISTER_REQUEST(OVKBrowseForCourseInvitationsRequest)

class OVKFetchCourseInvitationsResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(OVKFetchCourseInvitationsResultObject,
        (std::vector<std::shared_ptr<OVKCourseInvitation>>, courseInvitations, setCourseInvitations),
        (std::vector<std::string>, acceptedInvitationIdentifiers, setAcceptedInvitationIdentifiers))
};
OVK_REGISTER_RESULT(OVKFetchCourseInvitationsResultObject)
