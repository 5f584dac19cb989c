// Finds instructors' class sessions by their UDP beacons (OVKBeacon) and makes
// a TLS transport (QNDRemoteTransport) to each one the owner joins. Only
// sessions of the given organizations and groups are reported (all groups of
// those organizations with setAllowUnenrolledSessions); invitation beacons only
// with setAllowInvitationSessions and an invitation delegate.
//
//   auto browser = OVKClassSessionBrowser::make(OVKBeaconSettings::fromDefaults());
//   browser->setDelegate(daemon);
//   browser->setOrganizationUUIDs({organization});
//   browser->setEnrolledControlGroupIdentifiers({group});
//   browser->startBrowsing();
//   // delegate: classSessionDidBecomeConnectable(id, flags) -> browser->connectToClassSessionWithIdentifier(id)
//   //           didFindClassSession(id, transport)         -> taskServer->connectWithClientTransport(transport)
//
// Connecting never blocks the run loop (a TCP connection that does not stand
// within 10 s is a failure told to didFailWithError).
//
// Trust: a class session's instructor must present a certificate that the
// course's anchors (trustedAnchorCertificatesForGroup) trust; otherwise the TLS
// handshake is refused before any request is read and the delegate hears
// encounteredUntrustedClassSession. Invitation sessions come from instructors
// the student does not know yet, so any certificate is accepted there; the
// invitation's PIN is what authenticates them.
//
// A session in range that is not joined is offered again (connectable) with
// each beacon, so the owner can join it when its own rules allow; a rejected
// one only after its beacon was gone and came back.
//
// A session is in range while its beacons arrive (settings.timeout) or while a
// connect-without-beacon assertion holds it. Main thread only.
#pragma once

#include "OrvelleKit/OVKBeaconSettings.h"
#include "OrvelleKit/OVKClassSessionBrowserDelegate.h"

#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UUID.h"

#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

class OVKBeacon;

class OVKClassSessionBrowser : public std::enable_shared_from_this<OVKClassSessionBrowser> {
public:
    static std::shared_ptr<OVKClassSessionBrowser> make(OVKBeaconSettings settings = OVKBeaconSettings::fromDefaults());
    ~OVKClassSessionBrowser();

    void setDelegate(std::weak_ptr<OVKClassSessionBrowserDelegate> delegate) { delegate_ = std::move(delegate); }
    void setInvitationSessionDelegate(std::weak_ptr<OVKInvitationSessionBrowserDelegate> delegate) {
        invitationDelegate_ = std::move(delegate);
    }
    void setOrganizationUUIDs(std::set<vorn::UUID> organizations);
    void setEnrolledControlGroupIdentifiers(std::set<RKMControlGroupIdentifier> groups);
    void setAllowUnenrolledSessions(bool allow);
    void setAllowInvitationSessions(bool allow);

    // Opens the beacon socket; an error (port taken, bad address) is also told to didFailWithError.
    vorn::Expected<void> startBrowsing();
    // Closes it and reports every known session removed.
    void stopBrowsing();
    bool isBrowsing() const { return fd_ >= 0; }
    // The UDP port beacons are read on (the chosen one when the setting is 0).
    std::uint16_t beaconPort() const { return boundPort_; }

    void connectToClassSessionWithIdentifier(const RKMControlSessionIdentifier& identifier);
    // The daemon's news about a session it was given.
    void classSessionRejected(const RKMControlSessionIdentifier& identifier);     // not joined again until it returns
    void classSessionInvalidated(const RKMControlSessionIdentifier& identifier);  // may be joined again
    void lostConnectionToClassSession(const RKMControlSessionIdentifier& identifier);
    void invitationSessionWithEndpointInvalidated(const OVKRemoteEndpoint& endpoint);
    void lostConnectionToInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint);
    bool hasConnectionToClassWithIdentifier(const RKMControlGroupIdentifier& group) const;

    void acquireConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier);
    void releaseConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier);
    void acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint);
    void releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint);

    std::set<RKMControlSessionIdentifier> inRangeClassSessions() const;
    // For state dumps: the browser's own state, and one dictionary per known
    // session keyed "Session <identifier>".
    vorn::Dictionary browserStateDictionary() const;
    vorn::Dictionary stateDictionariesByClassSessionIdentifierString() const;
    // One datagram as if it had arrived from sourceAddress (the socket path uses this too).
    void processBeaconDatagram(std::span<const std::uint8_t> datagram, const std::string& sourceAddress);

    explicit OVKClassSessionBrowser(OVKBeaconSettings settings);  // use make()

private:
    enum class State { Idle, Connecting, Connected, Untrusted, Rejected, Closed };
    static constexpr std::size_t kMaximumSessions = 256;  // beacons past this many are ignored
    static constexpr double kConnectTimeout = 10.0;
    struct Session {
        unsigned flags = 0;
        State state = State::Idle;
        vorn::TimerHandle expiry;
        int assertions = 0;
        std::weak_ptr<QNDTransport> transport;
    };
    void readBeacons();
    void classSessionBeacon(const OVKBeacon& beacon, const OVKRemoteEndpoint& endpoint);
    void invitationBeacon(const OVKRemoteEndpoint& endpoint);
    bool isAllowed(const RKMControlGroupIdentifier& group) const;
    void armExpiry(const RKMControlSessionIdentifier& identifier);
    void armInvitationExpiry(const OVKRemoteEndpoint& endpoint);
    void expire(const RKMControlSessionIdentifier& identifier);
    void expireInvitation(const OVKRemoteEndpoint& endpoint);
    void connectInvitation(const OVKRemoteEndpoint& endpoint);
    void sessionWasUntrusted(const RKMControlSessionIdentifier& identifier, const std::string& fingerprint);
    void reportInRange();
    void dropDisallowedSessions();
    void fail(const vorn::Error& error);
    struct PendingConnect;
    // Connects without blocking the run loop; the callback runs on it, once.
    void connectAsync(const OVKRemoteEndpoint& endpoint, std::function<void(vorn::Expected<int> fd)> done);
    std::map<std::uint64_t, std::shared_ptr<PendingConnect>> pendingConnects_;
    std::uint64_t nextConnect_ = 1;

    OVKBeaconSettings settings_;
    std::weak_ptr<OVKClassSessionBrowserDelegate> delegate_;
    std::weak_ptr<OVKInvitationSessionBrowserDelegate> invitationDelegate_;
    std::set<vorn::UUID> organizations_;
    std::set<RKMControlGroupIdentifier> groups_;
    bool allowUnenrolled_ = false;
    bool allowInvitations_ = false;
    int fd_ = -1;
    std::uint16_t boundPort_ = 0;
    vorn::WatchHandle watch_;
    std::map<RKMControlSessionIdentifier, Session> sessions_;
    std::map<OVKRemoteEndpoint, Session> invitations_;
};
