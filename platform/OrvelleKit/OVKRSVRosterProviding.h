// A source of the school roster.
#pragma once

#include "OrvelleKit/OVKRSVRoster.h"

#include "Foundation/Error.h"
#include "Foundation/Observable.h"

#include <memory>

class OVKRSVRosterProviding {
public:
    virtual ~OVKRSVRosterProviding() = default;
    // None when the device has no roster. Observable; changes on the main thread.
    virtual vorn::Observable<std::shared_ptr<const OVKRSVRoster>>& roster() = 0;
    virtual void refresh() = 0;
    // Keeps certificates of a trusted user (in every course that lists the user).
    virtual vorn::Expected<void> ingestCertificates(const std::vector<vorn::Data>& certificates,
                                                    const std::string& trustedUserIdentifier) = 0;
};
