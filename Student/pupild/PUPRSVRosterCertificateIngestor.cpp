#include "PUPRSVRosterCertificateIngestor.h"

#include "PUPRSVRosterQueryUtilities.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include <algorithm>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

}  // namespace

vorn::Expected<void> PUPRSVRosterCertificateIngestor::ingestCertificateDatas(
    const std::vector<vorn::Data>& certificateDatas, OVKRSVRosterProviding& rosterProvider, const std::string& instructorQuorvinID,
    const std::optional<RKMControlGroupIdentifier>& courseIdentifier) {
    auto identifier = instructorIdentifierForQuorvinID(instructorQuorvinID, courseIdentifier, rosterProvider);
    if (!identifier) return vorn::makeUnexpected(identifier.error());
    auto certificates = certificatesWithDatas(certificateDatas);
    if (!certificates) return vorn::makeUnexpected(certificates.error());
    return ingestCertificates(*certificates, rosterProvider, *identifier);
}

vorn::Expected<std::string> PUPRSVRosterCertificateIngestor::instructorIdentifierForQuorvinID(
    const std::string& quorvinID, const std::optional<RKMControlGroupIdentifier>& courseIdentifier,
    OVKRSVRosterProviding& rosterProvider) {
    const OVKRSVCourse* course =
        courseIdentifier ? PUPRSVRosterQueryUtilities::courseWithIdentifier(*courseIdentifier, rosterProvider.roster().get().get()) : nullptr;
    if (!course)
        return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(
            OVKErrorCodeNotFound, {{kOVKItemNameErrorKey, courseIdentifier ? courseIdentifier->stringValue() : std::string("<nil>")}}));
    return identifierOfInstructorWithQuorvinID(quorvinID, *course);
}

vorn::Expected<std::string> PUPRSVRosterCertificateIngestor::identifierOfInstructorWithQuorvinID(const std::string& quorvinID,
                                                                                                 const OVKRSVCourse& course) {
    if (!quorvinID.empty())
        for (const auto& user : course.trustedUsers)
            if (user.quorvinID == quorvinID) return user.identifier;
    return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeTrustedUserNotFound));
}

vorn::Expected<std::vector<std::shared_ptr<OVKCertificate>>> PUPRSVRosterCertificateIngestor::certificatesWithDatas(
    const std::vector<vorn::Data>& datas) {
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    std::vector<std::shared_ptr<OVKCertificate>> certificates;
    for (const auto& data : datas) {
        auto certificate = keychain ? keychain->makeCertificateWithData(data) : OVKCertificate::makeWithData(data);
        if (!certificate) return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidCertificate));
        certificates.push_back(std::move(certificate));
    }
    return certificates;
}

vorn::Expected<void> PUPRSVRosterCertificateIngestor::ingestCertificates(const std::vector<std::shared_ptr<OVKCertificate>>& certificates,
                                                                         OVKRSVRosterProviding& rosterProvider,
                                                                         const std::string& trustedUserIdentifier) {
    if (certificates.empty()) return vorn::makeUnexpected(OVKInvalidParameterError("certificates"));
    // Handed over as a set: each certificate once.
    std::vector<vorn::Data> datas;
    for (const auto& certificate : certificates)
        if (std::find(datas.begin(), datas.end(), certificate->dataRepresentation()) == datas.end())
            datas.push_back(certificate->dataRepresentation());
    log().info("Ingesting %lu certificates", std::uint64_t(datas.size()));
    return rosterProvider.ingestCertificates(datas, trustedUserIdentifier);
}
