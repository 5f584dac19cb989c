// Joins the course of an invitation: stores its anchors and the student's identity and
// enrolls the student (ad hoc). No result object. Only the device's own clients may ask.
#pragma once

#include "OrvelleKit/OVKRequest.h"
#include "OrvelleKit/OVKCourseInvitation.h"

class OVKJoinControlGroupRequest final : public OVKRequest {
public:
    OVK_CODING_FIELDS(OVKJoinControlGroupRequest,
        (std::shared_ptr<OVKCourseInvitation>, invitation, setInvitation))
};
OVK_REGISTER_REQUEST(OVKJoinControlGroupRequest)
