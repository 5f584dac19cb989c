// What the class-session browser asks and tells its owner (the student daemon).
// Every call comes on the main thread.
#pragma once

#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include "Foundation/Error.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

class OVKClassSessionBrowser;
class QNDTransport;

class OVKClassSessionBrowserDelegate {
public:
    virtual ~OVKClassSessionBrowserDelegate() = default;
    // The student's identity presented to the course's instructors; none: no connection.
    virtual std::shared_ptr<OVKIdentity> clientIdentityForGroup(OVKClassSessionBrowser&, const RKMControlGroupIdentifier&) = 0;
    // The certificates an instructor of the course must chain to.
    virtual std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForGroup(
        OVKClassSessionBrowser&, const RKMControlGroupIdentifier&) = 0;
    // A session in range that may be joined (connectToClassSessionWithIdentifier). Flags: OVKClassSessionFlag...
    virtual void classSessionDidBecomeConnectable(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&, unsigned /*flags*/) {}
    virtual void classSessionDidBecomeNotConnectable(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&, unsigned /*flags*/) {}
    // A transport to the instructor, not yet open: hand it to the task server.
    virtual void didFindClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&,
                                     const std::shared_ptr<QNDTransport>&) = 0;
    // The session's beacon is gone (or the browser stopped).
    virtual void didRemoveClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&) {}
    virtual void didUpdateInRangeClassSessions(OVKClassSessionBrowser&, const std::set<RKMControlSessionIdentifier>&) {}
    // The instructor's certificate is not trusted by the course's anchors; the
    // connection was refused. Answer true to try again (with the anchors asked anew).
    virtual void encounteredUntrustedClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&,
                                                  std::function<void(bool retry)> decisionHandler) {
        decisionHandler(false);
    }
    virtual void didFailWithError(OVKClassSessionBrowser&, const vorn::Error&) {}
    virtual void lostConnectionToClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&) {}
};

// The same for invitation sessions of instructors whose course the student has not joined.
class OVKInvitationSessionBrowserDelegate {
public:
    virtual ~OVKInvitationSessionBrowserDelegate() = default;
    virtual std::shared_ptr<OVKIdentity> needsClientIdentityForEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint&) = 0;
    virtual void didFindInvitationSessionWithEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint&,
                                                      const std::shared_ptr<QNDTransport>&) = 0;
    virtual void didRemoveInvitationSessionWithEndpoint(OVKClassSessionBrowser&, const OVKRemoteEndpoint&) {}
};
