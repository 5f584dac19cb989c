#include "PUPRSVEventHandler.h"

#include "PUPRSVCourseLibrary.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"

#include <algorithm>
#include <iterator>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

}  // namespace

void PUPRSVEventHandler::setInRangeClassSessions(const std::set<RKMControlSessionIdentifier>& sessions) {
    std::set<PUPRSVCertificateRefreshIdentifier> identifiers;
    for (const auto& session : sessions) identifiers.emplace(session);
    setInRangeRefreshIdentifiers(std::move(identifiers));
}

void PUPRSVEventHandler::setInRangeRefreshIdentifiers(std::set<PUPRSVCertificateRefreshIdentifier> identifiers) {
    VORN_ASSERT_MAIN_THREAD();
    if (identifiers == inRangeRefreshIdentifiers_) return;
    std::set<PUPRSVCertificateRefreshIdentifier> left;
    std::set_difference(inRangeRefreshIdentifiers_.begin(), inRangeRefreshIdentifiers_.end(), identifiers.begin(), identifiers.end(),
                        std::inserter(left, left.end()));
    inRangeRefreshIdentifiers_ = std::move(identifiers);
    cancelRefreshesForIdentifiers(left);
}

void PUPRSVEventHandler::cancelRefreshesForIdentifiers(const std::set<PUPRSVCertificateRefreshIdentifier>& identifiers) {
    for (const auto& identifier : identifiers)
        library_->cancelRefreshCertificatesForCourseWithIdentifier(identifier.courseIdentifier(), identifier.targetIPAddress());
}

void PUPRSVEventHandler::didEncounterUntrustedClassSession(const RKMControlSessionIdentifier& session,
                                                           std::function<void(bool)> decisionHandler) {
    VORN_ASSERT_MAIN_THREAD();
    log().info("Encountered untrusted class session: %{public}@", session.stringValue());
    if (!shouldRefreshCertificatesForClassSession(session)) {
        log().info("Not refreshing certificates for class session: %{public}@", session.stringValue());
        if (decisionHandler) decisionHandler(false);
        return;
    }
    library_->refreshCertificatesForCourseWithIdentifier(
        session.groupIdentifier(), session.leaderIP(), [session, decisionHandler = std::move(decisionHandler)](bool outcome) {
            log().info("Refresh finished with outcome: %{public}@. Killing TCP connection to %{public}@", outcome ? "YES" : "NO",
                       session.stringValue());
            if (decisionHandler) decisionHandler(outcome);
        });
}

bool PUPRSVEventHandler::shouldRefreshCertificatesForClassSession(const RKMControlSessionIdentifier& session) const {
    return isInRangeClassSession(session) && isRSVClassSession(session);
}

bool PUPRSVEventHandler::isRSVClassSession(const RKMControlSessionIdentifier& session) const {
    return library_ && library_->containsCourseWithIdentifier(session.groupIdentifier());
}

bool PUPRSVEventHandler::isInRangeClassSession(const RKMControlSessionIdentifier& session) const {
    return inRangeRefreshIdentifiers_.contains(PUPRSVCertificateRefreshIdentifier(session));
}
