#include "OrvelleKit/OVKClassSessionBrowser.h"

#include "OrvelleKit/OVKBeacon.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"
#include "Quendle/QNDRemoteTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "ClassSessionBrowser");
    return logger;
}

vorn::Error socketError(const char* step, int err) {
    vorn::Error error = vorn::posixError(err);
    return OVKErrorWithCodeAndUserInfo(
        OVKErrorCodeClassSessionUnreachable,
        {{vorn::kLocalizedDescriptionKey, std::string("Beacon socket ") + step + " failed"},
         {vorn::kUnderlyingErrorKey, vorn::Value(error.toDictionary())}});
}

QNDRemoteTransport::Configuration tlsConfiguration(const OVKIdentity& identity) {
    QNDRemoteTransport::Configuration configuration;
    configuration.certificatePEM = identity.certificate()->pemRepresentation();
    configuration.privateKeyPEM = identity.privateKeyPEM();
    return configuration;
}

}  // namespace

std::shared_ptr<OVKClassSessionBrowser> OVKClassSessionBrowser::make(OVKBeaconSettings settings) {
    return std::make_shared<OVKClassSessionBrowser>(std::move(settings));
}

OVKClassSessionBrowser::OVKClassSessionBrowser(OVKBeaconSettings settings) : settings_(std::move(settings)) {}

OVKClassSessionBrowser::~OVKClassSessionBrowser() {
    watch_.cancel();
    if (fd_ >= 0) ::close(fd_);
}

void OVKClassSessionBrowser::setOrganizationUUIDs(std::set<vorn::UUID> organizations) {
    organizations_ = std::move(organizations);
    dropDisallowedSessions();
}

void OVKClassSessionBrowser::setEnrolledControlGroupIdentifiers(std::set<RKMControlGroupIdentifier> groups) {
    groups_ = std::move(groups);
    dropDisallowedSessions();
}

void OVKClassSessionBrowser::setAllowUnenrolledSessions(bool allow) {
    allowUnenrolled_ = allow;
    dropDisallowedSessions();
}

void OVKClassSessionBrowser::setAllowInvitationSessions(bool allow) {
    allowInvitations_ = allow;
    if (allow) return;
    auto endpoints = invitations_;
    for (const auto& [endpoint, session] : endpoints)
        if (session.assertions == 0) expireInvitation(endpoint);
}

bool OVKClassSessionBrowser::isAllowed(const RKMControlGroupIdentifier& group) const {
    if (!organizations_.contains(group.organizationUUID())) return false;
    return allowUnenrolled_ || groups_.contains(group);
}

vorn::Expected<void> OVKClassSessionBrowser::startBrowsing() {
    VORN_ASSERT_MAIN_THREAD();
    if (fd_ >= 0) return {};
    in_addr group{};
    if (inet_pton(AF_INET, settings_.address.c_str(), &group) != 1) {
        auto error = OVKInvalidParameterError("ClassSessionBeaconAddress");
        fail(error);
        return vorn::makeUnexpected(error);
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        auto error = socketError("socket", errno);
        fail(error);
        return vorn::makeUnexpected(error);
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(settings_.port);
    // A multicast group is joined on a wildcard socket; any other address is bound as it is.
    address.sin_addr = settings_.isMulticast() ? in_addr{htonl(INADDR_ANY)} : group;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        auto error = socketError("bind", errno);
        ::close(fd);
        fail(error);
        return vorn::makeUnexpected(error);
    }
    if (settings_.isMulticast()) {
        ip_mreq membership{};
        membership.imr_multiaddr = group;
        membership.imr_interface.s_addr = htonl(INADDR_ANY);
        if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
            auto error = socketError("join", errno);
            ::close(fd);
            fail(error);
            return vorn::makeUnexpected(error);
        }
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort_ = ntohs(address.sin_port);
    fd_ = fd;
    watch_ = vorn::RunLoop::main().watch(fd_, vorn::WatchEvents::Readable, [weak = weak_from_this()](vorn::WatchEvents) {
        if (auto self = weak.lock()) self->readBeacons();
    });
    log().notice("Browsing for class sessions on %{public}@:%d", settings_.address, int(boundPort_));
    return {};
}

void OVKClassSessionBrowser::stopBrowsing() {
    VORN_ASSERT_MAIN_THREAD();
    if (fd_ < 0) return;
    watch_.cancel();
    ::close(fd_);
    fd_ = -1;
    boundPort_ = 0;
    log().notice("Stopped browsing for class sessions");
    auto sessions = sessions_;
    for (const auto& [identifier, session] : sessions) expire(identifier);
    auto invitations = invitations_;
    for (const auto& [endpoint, session] : invitations) expireInvitation(endpoint);
}

void OVKClassSessionBrowser::readBeacons() {
    // A bounded batch per wake-up, so a flood cannot starve the run loop.
    for (int i = 0; i < 64 && fd_ >= 0; ++i) {
        std::uint8_t buffer[OVKBeacon::kMaximumSize + 1];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) log().error("Beacon read failed: %{public}s", std::strerror(errno));
            return;
        }
        char text[INET_ADDRSTRLEN] = {};
        if (from.sin_family != AF_INET || !inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) continue;
        processBeaconDatagram(std::span<const std::uint8_t>(buffer, std::size_t(n)), text);
    }
}

void OVKClassSessionBrowser::processBeaconDatagram(std::span<const std::uint8_t> datagram, const std::string& sourceAddress) {
    auto beacon = OVKBeacon::decode(datagram);
    if (!beacon) {
        log().debug("Ignoring a datagram from %{public}@: %{public}@", sourceAddress, beacon.error().localizedDescription());
        return;
    }
    auto endpoint = OVKRemoteEndpoint::make(sourceAddress, beacon->port());
    if (!endpoint) return;
    if (beacon->kind() == OVKBeacon::Kind::Invitation) invitationBeacon(*endpoint);
    else classSessionBeacon(*beacon, *endpoint);
}

void OVKClassSessionBrowser::classSessionBeacon(const OVKBeacon& beacon, const OVKRemoteEndpoint& endpoint) {
    const auto& group = *beacon.groupIdentifier();
    if (!isAllowed(group)) return;
    RKMControlSessionIdentifier identifier(group, endpoint);
    if (!sessions_.contains(identifier) && sessions_.size() >= kMaximumSessions) {
        log().error("Ignoring class session %{public}@: already %d sessions in range", identifier.stringValue(), int(kMaximumSessions));
        return;
    }
    auto [it, isNew] = sessions_.try_emplace(identifier);
    Session& session = it->second;
    bool flagsChanged = !isNew && session.flags != beacon.flags();
    session.flags = beacon.flags();
    armExpiry(identifier);
    // A transport that went away without news from the daemon (its handshake
    // failed, say) makes the session joinable again.
    if (session.state == State::Connected && session.transport.expired()) session.state = State::Idle;
    auto delegate = delegate_.lock();
    if (isNew) {
        log().notice("Found class session %{public}@ (flags %u)", identifier.stringValue(), session.flags);
        reportInRange();
    }
    if (delegate && session.state == State::Idle && (isNew || flagsChanged || session.transport.expired())) {
        if (sessions_.contains(identifier)) delegate->classSessionDidBecomeConnectable(*this, identifier, session.flags);
    }
}

void OVKClassSessionBrowser::armExpiry(const RKMControlSessionIdentifier& identifier) {
    auto it = sessions_.find(identifier);
    if (it == sessions_.end()) return;
    it->second.expiry.cancel();
    it->second.expiry = vorn::RunLoop::main().after(settings_.timeout, [weak = weak_from_this(), identifier] {
        auto self = weak.lock();
        if (!self) return;
        auto found = self->sessions_.find(identifier);
        if (found == self->sessions_.end()) return;
        if (found->second.assertions > 0) return self->armExpiry(identifier);
        log().notice("Lost the beacon of class session %{public}@", identifier.stringValue());
        self->expire(identifier);
    });
}

void OVKClassSessionBrowser::expire(const RKMControlSessionIdentifier& identifier) {
    auto it = sessions_.find(identifier);
    if (it == sessions_.end()) return;
    unsigned flags = it->second.flags;
    it->second.expiry.cancel();
    sessions_.erase(it);
    if (auto delegate = delegate_.lock()) {
        delegate->classSessionDidBecomeNotConnectable(*this, identifier, flags);
        delegate->didRemoveClassSession(*this, identifier);
    }
    reportInRange();
}

void OVKClassSessionBrowser::dropDisallowedSessions() {
    std::vector<RKMControlSessionIdentifier> gone;
    for (const auto& [identifier, session] : sessions_)
        if (!isAllowed(identifier.groupIdentifier()) && session.assertions == 0) gone.push_back(identifier);
    for (const auto& identifier : gone) expire(identifier);
}

void OVKClassSessionBrowser::reportInRange() {
    if (auto delegate = delegate_.lock()) delegate->didUpdateInRangeClassSessions(*this, inRangeClassSessions());
}

std::set<RKMControlSessionIdentifier> OVKClassSessionBrowser::inRangeClassSessions() const {
    std::set<RKMControlSessionIdentifier> out;
    for (const auto& [identifier, session] : sessions_) out.insert(identifier);
    return out;
}

void OVKClassSessionBrowser::connectToClassSessionWithIdentifier(const RKMControlSessionIdentifier& identifier) {
    VORN_ASSERT_MAIN_THREAD();
    auto it = sessions_.find(identifier);
    auto delegate = delegate_.lock();
    if (it == sessions_.end() || !delegate || !identifier.ovk_endpoint()) return;
    Session& session = it->second;
    if (session.state != State::Idle) return;
    const auto& group = identifier.groupIdentifier();
    auto identity = delegate->clientIdentityForGroup(*this, group);
    auto anchors = delegate->trustedAnchorCertificatesForGroup(*this, group);
    std::erase(anchors, nullptr);
    if (!identity) {
        log().error("Not connecting to %{public}@: the course has no client identity", identifier.stringValue());
        fail(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoIdentity, {{kOVKItemNameErrorKey, identifier.stringValue()}}));
        return;
    }
    if (anchors.empty()) {
        // No instructor can be trusted yet: reported untrusted without a connection, so the owner
        // may fetch the course's certificates and ask for another try.
        session.state = State::Untrusted;
        vorn::RunLoop::main().post([weak = weak_from_this(), identifier] {
            if (auto self = weak.lock()) self->sessionWasUntrusted(identifier, "(none: the course has no trusted anchors)");
        });
        return;
    }
    auto configuration = tlsConfiguration(*identity);
    // The anchors decide inside the handshake, before any request is read.
    configuration.trust = [weak = weak_from_this(), identifier, anchors](const QNDRemoteTransport::Certificate& peer) {
        auto certificate = OVKCertificate::makeWithData(peer.der);
        bool trusted = certificate && certificate->isTrustedByAnchors(anchors);
        if (!trusted) {
            std::string fingerprint = peer.fingerprint;
            vorn::RunLoop::main().post([weak, identifier, fingerprint] {
                if (auto self = weak.lock()) self->sessionWasUntrusted(identifier, fingerprint);
            });
        }
        return trusted;
    };
    session.state = State::Connecting;
    log().notice("Connecting to class session %{public}@", identifier.stringValue());
    connectAsync(*identifier.ovk_endpoint(), [weak = weak_from_this(), identifier, configuration](vorn::Expected<int> fd) {
        auto self = weak.lock();
        if (!self) {
            if (fd) ::close(*fd);
            return;
        }
        auto it = self->sessions_.find(identifier);
        auto transport = fd ? QNDRemoteTransport::makeClient(*fd, configuration)
                            : vorn::Expected<std::shared_ptr<QNDRemoteTransport>>(vorn::makeUnexpected(fd.error()));
        if (it == self->sessions_.end() || it->second.state != State::Connecting) {
            if (transport) (*transport)->invalidate();  // the session went while we connected
            return;
        }
        if (!transport) {
            it->second.state = State::Idle;
            log().error("Could not connect to class session %{public}@: %{public}@", identifier.stringValue(),
                        transport.error().description());
            self->fail(transport.error());
            return;
        }
        it->second.state = State::Connected;
        it->second.transport = *transport;
        if (auto delegate = self->delegate_.lock()) delegate->didFindClassSession(*self, identifier, *transport);
    });
}

void OVKClassSessionBrowser::sessionWasUntrusted(const RKMControlSessionIdentifier& identifier, const std::string& fingerprint) {
    auto it = sessions_.find(identifier);
    if (it == sessions_.end()) return;
    it->second.state = State::Untrusted;
    log().error("Refused class session %{public}@: instructor certificate %{public}@ is not trusted by the course's anchors",
                identifier.stringValue(), fingerprint);
    auto delegate = delegate_.lock();
    if (!delegate) return;
    delegate->encounteredUntrustedClassSession(*this, identifier, [weak = weak_from_this(), identifier](bool retry) {
        vorn::RunLoop::main().post([weak, identifier, retry] {
            auto self = weak.lock();
            if (!self || !retry) return;
            auto found = self->sessions_.find(identifier);
            if (found == self->sessions_.end() || found->second.state != State::Untrusted) return;
            found->second.state = State::Idle;
            if (auto d = self->delegate_.lock()) d->classSessionDidBecomeConnectable(*self, identifier, found->second.flags);
        });
    });
}

void OVKClassSessionBrowser::classSessionRejected(const RKMControlSessionIdentifier& identifier) {
    if (auto it = sessions_.find(identifier); it != sessions_.end()) it->second.state = State::Rejected;
}

void OVKClassSessionBrowser::classSessionInvalidated(const RKMControlSessionIdentifier& identifier) {
    if (auto it = sessions_.find(identifier); it != sessions_.end()) {
        it->second.state = State::Idle;
        it->second.transport.reset();
    }
}

void OVKClassSessionBrowser::lostConnectionToClassSession(const RKMControlSessionIdentifier& identifier) {
    classSessionInvalidated(identifier);
}

bool OVKClassSessionBrowser::hasConnectionToClassWithIdentifier(const RKMControlGroupIdentifier& group) const {
    for (const auto& [identifier, session] : sessions_)
        if (identifier.groupIdentifier() == group && session.state == State::Connected && !session.transport.expired())
            return true;
    return false;
}

void OVKClassSessionBrowser::acquireConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier) {
    VORN_ASSERT_MAIN_THREAD();
    auto [it, isNew] = sessions_.try_emplace(identifier);
    ++it->second.assertions;
    if (!isNew) return;
    armExpiry(identifier);
    reportInRange();
    if (auto delegate = delegate_.lock(); delegate && identifier.ovk_endpoint())
        delegate->classSessionDidBecomeConnectable(*this, identifier, 0);
}

void OVKClassSessionBrowser::releaseConnectWithoutBeaconAssertionForSessionIdentifier(const RKMControlSessionIdentifier& identifier) {
    VORN_ASSERT_MAIN_THREAD();
    auto it = sessions_.find(identifier);
    if (it == sessions_.end() || it->second.assertions == 0) return;
    --it->second.assertions;  // the session goes when its beacon has not come for a timeout
}

// Invitation sessions.

void OVKClassSessionBrowser::invitationBeacon(const OVKRemoteEndpoint& endpoint) {
    if (!allowInvitations_ || !invitationDelegate_.lock()) return;
    if (!invitations_.contains(endpoint) && invitations_.size() >= kMaximumSessions) return;
    auto [it, isNew] = invitations_.try_emplace(endpoint);
    armInvitationExpiry(endpoint);
    if (isNew) log().notice("Found invitation session %{public}@", endpoint.stringValue());
    if (it->second.state == State::Connected && it->second.transport.expired()) it->second.state = State::Idle;
    if (it->second.state == State::Idle) connectInvitation(endpoint);
}

void OVKClassSessionBrowser::connectInvitation(const OVKRemoteEndpoint& endpoint) {
    auto it = invitations_.find(endpoint);
    auto delegate = invitationDelegate_.lock();
    if (it == invitations_.end() || !delegate) return;
    auto identity = delegate->needsClientIdentityForEndpoint(*this, endpoint);
    if (!identity) {
        log().error("No invitation identity for %{public}@", endpoint.stringValue());
        return;
    }
    auto configuration = tlsConfiguration(*identity);
    configuration.trust = [text = endpoint.stringValue()](const QNDRemoteTransport::Certificate& peer) {
        log().notice("Invitation session %{public}@ presents certificate %{public}@", text, peer.fingerprint);
        return true;
    };
    it->second.state = State::Connecting;
    connectAsync(endpoint, [weak = weak_from_this(), endpoint, configuration](vorn::Expected<int> fd) {
        auto self = weak.lock();
        if (!self) {
            if (fd) ::close(*fd);
            return;
        }
        auto found = self->invitations_.find(endpoint);
        auto transport = fd ? QNDRemoteTransport::makeClient(*fd, configuration)
                            : vorn::Expected<std::shared_ptr<QNDRemoteTransport>>(vorn::makeUnexpected(fd.error()));
        if (found == self->invitations_.end() || found->second.state != State::Connecting) {
            if (transport) (*transport)->invalidate();
            return;
        }
        if (!transport) {
            found->second.state = State::Idle;
            self->fail(transport.error());
            return;
        }
        found->second.state = State::Connected;
        found->second.transport = *transport;
        if (auto d = self->invitationDelegate_.lock()) d->didFindInvitationSessionWithEndpoint(*self, endpoint, *transport);
    });
}

void OVKClassSessionBrowser::armInvitationExpiry(const OVKRemoteEndpoint& endpoint) {
    auto it = invitations_.find(endpoint);
    if (it == invitations_.end()) return;
    it->second.expiry.cancel();
    it->second.expiry = vorn::RunLoop::main().after(settings_.timeout, [weak = weak_from_this(), endpoint] {
        auto self = weak.lock();
        if (!self) return;
        auto found = self->invitations_.find(endpoint);
        if (found == self->invitations_.end()) return;
        if (found->second.assertions > 0) return self->armInvitationExpiry(endpoint);
        self->expireInvitation(endpoint);
    });
}

void OVKClassSessionBrowser::expireInvitation(const OVKRemoteEndpoint& endpoint) {
    auto it = invitations_.find(endpoint);
    if (it == invitations_.end()) return;
    it->second.expiry.cancel();
    invitations_.erase(it);
    if (auto delegate = invitationDelegate_.lock()) delegate->didRemoveInvitationSessionWithEndpoint(*this, endpoint);
}

void OVKClassSessionBrowser::invitationSessionWithEndpointInvalidated(const OVKRemoteEndpoint& endpoint) {
    if (auto it = invitations_.find(endpoint); it != invitations_.end()) it->second.state = State::Closed;
}

void OVKClassSessionBrowser::lostConnectionToInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) {
    if (auto it = invitations_.find(endpoint); it != invitations_.end()) {
        it->second.state = State::Idle;
        it->second.transport.reset();
    }
}

void OVKClassSessionBrowser::acquireConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) {
    VORN_ASSERT_MAIN_THREAD();
    auto [it, isNew] = invitations_.try_emplace(endpoint);
    ++it->second.assertions;
    if (isNew) {
        armInvitationExpiry(endpoint);
        connectInvitation(endpoint);
    }
}

void OVKClassSessionBrowser::releaseConnectWithoutBeaconAssertionForInvitationSessionWithEndpoint(const OVKRemoteEndpoint& endpoint) {
    VORN_ASSERT_MAIN_THREAD();
    auto it = invitations_.find(endpoint);
    if (it == invitations_.end() || it->second.assertions == 0) return;
    --it->second.assertions;
}

void OVKClassSessionBrowser::fail(const vorn::Error& error) {
    if (auto delegate = delegate_.lock()) delegate->didFailWithError(*this, error);
}

// A TCP connection in progress: the socket's writability says it stands (or failed).
struct OVKClassSessionBrowser::PendingConnect {
    int fd = -1;
    vorn::WatchHandle watch;
    vorn::TimerHandle timeout;
    std::function<void(vorn::Expected<int>)> done;
    ~PendingConnect() {
        watch.cancel();
        timeout.cancel();
        if (fd >= 0) ::close(fd);
    }
    void finish(vorn::Expected<int> result) {
        watch.cancel();
        timeout.cancel();
        auto callback = std::move(done);
        done = nullptr;
        if (!result && fd >= 0) ::close(fd);
        fd = -1;  // a connected descriptor now belongs to the callback
        if (callback) callback(std::move(result));
    }
};

void OVKClassSessionBrowser::connectAsync(const OVKRemoteEndpoint& endpoint, std::function<void(vorn::Expected<int>)> done) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    int family = endpoint.isIPv6() ? AF_INET6 : AF_INET;
    if (family == AF_INET && inet_pton(AF_INET, endpoint.ipAddress().c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(endpoint.port());
        length = sizeof *v4;
    } else if (family == AF_INET6 && inet_pton(AF_INET6, endpoint.ipAddress().c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(endpoint.port());
        length = sizeof *v6;
    } else {
        return done(vorn::makeUnexpected(vorn::posixError(EINVAL, endpoint.stringValue())));
    }
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return done(vorn::makeUnexpected(vorn::posixError(errno)));
    auto pending = std::make_shared<PendingConnect>();
    pending->fd = fd;
    pending->done = std::move(done);
    std::uint64_t key = nextConnect_++;
    // The callback runs from a run-loop turn, never inside this call.
    auto complete = [weak = weak_from_this(), key](vorn::Expected<int> result) {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->pendingConnects_.find(key);
        if (it == self->pendingConnects_.end()) return;
        auto p = it->second;
        self->pendingConnects_.erase(it);
        p->finish(std::move(result));
    };
    pendingConnects_[key] = pending;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0 && errno != EINPROGRESS) {
        int err = errno;
        vorn::RunLoop::main().post([complete, err, text = endpoint.stringValue()] {
            complete(vorn::makeUnexpected(vorn::posixError(err, text)));
        });
        return;
    }
    pending->watch = vorn::RunLoop::main().watch(fd, vorn::WatchEvents::Writable, [complete, fd, text = endpoint.stringValue()](vorn::WatchEvents) {
        int err = 0;
        socklen_t size = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) err = errno;
        if (err == EINPROGRESS) return;
        if (err != 0) return complete(vorn::makeUnexpected(vorn::posixError(err, text)));
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        complete(fd);
    });
    pending->timeout = vorn::RunLoop::main().after(kConnectTimeout, [complete, text = endpoint.stringValue()] {
        complete(vorn::makeUnexpected(vorn::posixError(ETIMEDOUT, text)));
    });
}

vorn::Dictionary OVKClassSessionBrowser::browserStateDictionary() const {
    return {{"BrowserBeaconPort", std::int64_t(boundPort_)},
            {"BrowserOrganizationCount", std::int64_t(organizations_.size())},
            {"BrowserEnrolledGroupCount", std::int64_t(groups_.size())},
            {"BrowserAllowsUnenrolledSessions", allowUnenrolled_},
            {"BrowserAllowsInvitationSessions", allowInvitations_},
            {"BrowserKnownSessionCount", std::int64_t(sessions_.size())}};
}

vorn::Dictionary OVKClassSessionBrowser::stateDictionariesByClassSessionIdentifierString() const {
    static const char* const kStateNames[] = {"IDLE", "CONNECTING", "CONNECTED", "UNTRUSTED", "REJECTED", "CLOSED"};
    vorn::Dictionary states;
    for (const auto& [identifier, session] : sessions_)
        states.set("Session " + identifier.stringValue(),
                   vorn::Dictionary{{"State", kStateNames[static_cast<int>(session.state)]},
                                    {"Flags", std::int64_t(session.flags)},
                                    {"ConnectWithoutBeaconAssertions", std::int64_t(session.assertions)}});
    return states;
}
