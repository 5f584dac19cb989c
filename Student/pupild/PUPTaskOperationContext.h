// The read-only environment of one task operation: the configuration manager,
// the session's identifier and course record, the session token and the
// authenticator that trusts it, the instructor, dates, and the daemon's shared
// services. Made by the daemon for every request (or for invitation sessions,
// or by the configuration manager outside any session); nothing changes after
// construction.
//
//   PUPTaskOperationContext::Parameters p;
//   p.configurationManager = manager; p.sessionIdentifier = identifier; p.sessionToken = token; ...
//   auto context = std::make_shared<PUPTaskOperationContext>(std::move(p));
//   context->enrollmentRecord();  context->instructor();
#pragma once

#include "OVKPupilDaemonKIPInterface.h"
#include "PUPConfigurationManager.h"
#include "PUPCourseInvitationServices.h"
#include "PUPControlGroupEnrollmentRecord.h"
#include "PUPDateProviderProtocol.h"
#include "PUPTokenAuthenticationProtocol.h"

#include "Foundation/Date.h"
#include "Foundation/OperationQueue.h"
#include "OrvelleKit/OVKEventLog.h"
#include "OrvelleKit/OVKRemoteEndpoint.h"
#include "OrvelleKit/OVKUser.h"
#include "OrvelleKit/RKMControlSessionIdentifier.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVKIdentity;
class OVKKeychain;
class PUPDaemon;
class OVKSettingsUIVisibilityProvider;
class OVKLocalBackedQMXPrimitives;
class OVKPrimitiveBackedQMXMessageBroadcaster;

class PUPTaskOperationContext {
public:
    struct Parameters {
        std::shared_ptr<PUPConfigurationManager> configurationManager;
        std::optional<RKMControlSessionIdentifier> sessionIdentifier;
        std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord;
        std::optional<std::string> instructorIdentifier;
        std::shared_ptr<PUPTokenAuthenticationProtocol> tokenAuthenticator;
        std::string sessionToken;
        std::optional<vorn::Date> courseFirstSeenDate;
        std::shared_ptr<PUPDateProviderProtocol> dateProvider;
        std::uint64_t instructorPlatform = 0;
        std::string instructorOSVersion;
        std::string instructorOrvelleAppVersion;
        std::shared_ptr<vorn::OperationQueue> operationQueue;
        std::shared_ptr<OVKSettingsUIVisibilityProvider> settingsUIVisibilityProvider;
        std::shared_ptr<OVKIdentity> studentIdentity;
        std::shared_ptr<OVKLocalBackedQMXPrimitives> QMXPrimitives;
        std::shared_ptr<OVKPrimitiveBackedQMXMessageBroadcaster> QMXMessageBroadcaster;
        std::shared_ptr<OVKKeychain> keychain;
        // The daemon's services an operation reaches through its context (none set: see the accessors).
        std::function<std::uint64_t()> loginStateSource;                           // none: a user is logged in (0)
        std::function<vorn::Expected<OVKEventLog>(vorn::Date)> eventLogSource;     // none: no event store
        std::weak_ptr<OVKPupilDaemonKIPInterface> configurationInterface;          // the daemon's
        std::weak_ptr<PUPCourseInvitationServices> invitationServices;             // the daemon's
        std::weak_ptr<PUPDaemon> daemon;                                           // the daemon's instructors and state
        // A session of a client on this device (the student's side), not a teacher's.
        bool isLocalSession = false;
    };

    // The context of every task session.
    explicit PUPTaskOperationContext(Parameters parameters);
    // The context of an invitation session: only these six are set.
    PUPTaskOperationContext(std::shared_ptr<PUPConfigurationManager> configurationManager,
                            std::optional<OVKRemoteEndpoint> endpoint, std::uint64_t instructorPlatform,
                            std::string instructorOSVersion, std::string instructorOrvelleAppVersion,
                            std::shared_ptr<OVKIdentity> studentIdentity);
    // A new configuration manager and nothing else.
    PUPTaskOperationContext();
    // For running an operation outside any session: the managed local course, a
    // system-clock date provider, first seen in the distant past, a fresh random token.
    static std::shared_ptr<PUPTaskOperationContext> managedKIPContextWithConfigurationManager(
        std::shared_ptr<PUPConfigurationManager> configurationManager);

    const std::shared_ptr<PUPConfigurationManager>& configurationManager() const { return p_.configurationManager; }
    const std::optional<OVKRemoteEndpoint>& endpoint() const { return endpoint_; }
    const std::optional<RKMControlSessionIdentifier>& sessionIdentifier() const { return p_.sessionIdentifier; }
    const std::optional<OVKUser>& instructor() const { return instructor_; }
    const std::shared_ptr<PUPControlGroupEnrollmentRecord>& enrollmentRecord() const { return p_.enrollmentRecord; }
    const std::shared_ptr<PUPTokenAuthenticationProtocol>& tokenAuthenticator() const { return p_.tokenAuthenticator; }
    const std::string& sessionToken() const { return p_.sessionToken; }
    const std::optional<vorn::Date>& courseFirstSeenDate() const { return p_.courseFirstSeenDate; }
    const std::shared_ptr<PUPDateProviderProtocol>& dateProvider() const { return p_.dateProvider; }
    std::uint64_t instructorPlatform() const { return p_.instructorPlatform; }
    const std::string& instructorOSVersion() const { return p_.instructorOSVersion; }
    const std::string& instructorOrvelleAppVersion() const { return p_.instructorOrvelleAppVersion; }
    const std::shared_ptr<OVKSettingsUIVisibilityProvider>& settingsUIVisibilityProvider() const {
        return p_.settingsUIVisibilityProvider;
    }
    const std::shared_ptr<OVKIdentity>& studentIdentity() const { return p_.studentIdentity; }
    const std::shared_ptr<OVKLocalBackedQMXPrimitives>& QMXPrimitives() const { return p_.QMXPrimitives; }
    const std::shared_ptr<OVKPrimitiveBackedQMXMessageBroadcaster>& QMXMessageBroadcaster() const {
        return p_.QMXMessageBroadcaster;
    }
    const std::shared_ptr<OVKKeychain>& keychain() const { return p_.keychain; }
    const std::shared_ptr<vorn::OperationQueue>& operationQueue() const { return p_.operationQueue; }
    // The device's login state (0: a user is logged in).
    std::uint64_t loginState() const { return p_.loginStateSource ? p_.loginStateSource() : 0; }
    // The event log from the given date to now; without a source, the error of a store that is not there.
    vorn::Expected<OVKEventLog> eventLogSinceDate(vorn::Date date) const;
    // The daemon's configuration interface, or none when no daemon serves this context.
    std::shared_ptr<OVKPupilDaemonKIPInterface> configurationInterface() const { return p_.configurationInterface.lock(); }
    // The daemon's invitations, browses and assertions, or none when no daemon serves this context.
    std::shared_ptr<PUPCourseInvitationServices> invitationServices() const { return p_.invitationServices.lock(); }
    // The daemon that serves this context, or none.
    std::shared_ptr<PUPDaemon> daemon() const { return p_.daemon.lock(); }

    bool isLocalSession() const { return p_.isLocalSession; }

    std::vector<std::shared_ptr<vorn::Operation>> allRunningOperations() const;
    bool supportsConnectedInstructor() const { return true; }
    std::string description() const;

private:
    Parameters p_;
    std::optional<OVKRemoteEndpoint> endpoint_;
    std::optional<OVKUser> instructor_;
};
