#include "PUPTaskOperationContext.h"

#include "PUPSQLiteEventStore.h"
#include "PUPSystemClockDateProvider.h"

#include <sqlite3.h>

#include "Foundation/UUID.h"

#include <cstdio>

PUPTaskOperationContext::PUPTaskOperationContext(Parameters parameters) : p_(std::move(parameters)) {
    if (p_.sessionIdentifier) endpoint_ = p_.sessionIdentifier->ovk_endpoint();
    if (p_.enrollmentRecord && p_.instructorIdentifier) {
        const auto& instructors = p_.enrollmentRecord->instructorsByIdentifier();
        if (auto it = instructors.find(*p_.instructorIdentifier); it != instructors.end()) instructor_ = it->second;
    }
}

PUPTaskOperationContext::PUPTaskOperationContext(std::shared_ptr<PUPConfigurationManager> configurationManager,
                                                 std::optional<OVKRemoteEndpoint> endpoint,
                                                 std::uint64_t instructorPlatform, std::string instructorOSVersion,
                                                 std::string instructorOrvelleAppVersion,
                                                 std::shared_ptr<OVKIdentity> studentIdentity)
    : endpoint_(std::move(endpoint)) {
    p_.configurationManager = std::move(configurationManager);
    p_.instructorPlatform = instructorPlatform;
    p_.instructorOSVersion = std::move(instructorOSVersion);
    p_.instructorOrvelleAppVersion = std::move(instructorOrvelleAppVersion);
    p_.studentIdentity = std::move(studentIdentity);
}

PUPTaskOperationContext::PUPTaskOperationContext() : PUPTaskOperationContext([] {
        Parameters p;
        p.configurationManager = std::make_shared<PUPConfigurationManager>();
        return p;
    }()) {}

std::shared_ptr<PUPTaskOperationContext> PUPTaskOperationContext::managedKIPContextWithConfigurationManager(
    std::shared_ptr<PUPConfigurationManager> configurationManager) {
    Parameters p;
    p.configurationManager = std::move(configurationManager);
    p.enrollmentRecord = PUPControlGroupEnrollmentRecord::managedKIPEnrollmentRecord();
    p.sessionIdentifier = RKMControlSessionIdentifier(p.enrollmentRecord->groupIdentifier());
    auto dates = std::make_shared<PUPSystemClockDateProvider>();
    p.courseFirstSeenDate = dates->distantPast();
    p.dateProvider = dates;
    p.sessionToken = vorn::UUID::random().uuidString();
    return std::make_shared<PUPTaskOperationContext>(std::move(p));
}

vorn::Expected<OVKEventLog> PUPTaskOperationContext::eventLogSinceDate(vorn::Date date) const {
    if (p_.eventLogSource) return p_.eventLogSource(date);
    return std::unexpected(PUPSQLiteEventStore::sqliteErrorWithCode(SQLITE_MISUSE, "No event store"));
}

std::vector<std::shared_ptr<vorn::Operation>> PUPTaskOperationContext::allRunningOperations() const {
    return p_.operationQueue ? p_.operationQueue->operations() : std::vector<std::shared_ptr<vorn::Operation>>{};
}

std::string PUPTaskOperationContext::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<PUPTaskOperationContext: ") + address + " { sessionIdentifier = " +
           (p_.sessionIdentifier ? p_.sessionIdentifier->stringValue() : "(null)") +
           ", enrollmentRecord = " + (p_.enrollmentRecord ? p_.enrollmentRecord->description() : "(null)") +
           ", tokenAuthenticator = " + (p_.tokenAuthenticator ? "PUPTokenAuthenticationProtocol" : "(null)") + " }>";
}
