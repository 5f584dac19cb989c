// Something that browses for course invitations on request and tells whether any
// are open (the daemon-backed browser of the settings-pane visibility, and the
// configuration-type gate around it). A start while browsing and a stop while not
// are ignored. Main thread only.
#pragma once

#include "Foundation/Observable.h"

class PUPCourseInvitationBrowsing {
public:
    virtual ~PUPCourseInvitationBrowsing() = default;
    virtual void startBrowsingForCourseInvitations() = 0;
    virtual void stopBrowsingForCourseInvitations() = 0;
    // Observable: whether invitations are open.
    virtual vorn::Observable<bool>& hasCourseInvitations() = 0;
};
