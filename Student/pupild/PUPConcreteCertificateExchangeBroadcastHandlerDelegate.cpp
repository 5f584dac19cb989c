#include "PUPConcreteCertificateExchangeBroadcastHandlerDelegate.h"

#include "PUPDevice.h"
#include "PUPRSVRosterCertificateIngestor.h"
#include "PUPRSVRosterQueryUtilities.h"
#include "PUPStaticPropertyProvider.h"

#include "Foundation/Assert.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKCertificateExchangeMessage.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "RSV");
    return logger;
}

}  // namespace

OVKCertificatesRequestResult PUPConcreteCertificateExchangeBroadcastHandlerDelegate::certificateExchangeHandler(
    OVKCertificateExchangeBroadcastHandler&, const std::string& requester, std::int64_t sourceRole, std::int64_t destinationRole,
    const RKMControlGroupIdentifier& controlGroupIdentifier, const std::string& destinationDeviceIdentifier,
    const std::optional<vorn::Data>& requesterCertificate) {
    VORN_ASSERT_MAIN_THREAD();
    const OVKRSVCourse* course = courseWithIdentifier(controlGroupIdentifier);
    const bool valid = sourceRole != OVKCertificateExchangeRoleStudent && destinationRole != OVKCertificateExchangeRoleInstructor &&
                       course && courseContainsInstructorWithQuorvinID(*course, requester) &&
                       isDeviceIdentifierForThisDevice(destinationDeviceIdentifier);
    if (!valid) {
        log().info("Refusing the certificate request of %@ for course %{public}@", requester, controlGroupIdentifier.stringValue());
        return OVKCertificatesRequestResult::invalidResult();
    }
    // Answered from what the course holds now; ingesting may replace the roster.
    auto answer = certificateDataCollectionForCourse(*course);
    if (requesterCertificate) ingestInstructorCertificateData(*requesterCertificate, requester, controlGroupIdentifier);
    return OVKCertificatesRequestResult::resultWithCertificateDataCollection(std::move(answer));
}

const OVKRSVCourse* PUPConcreteCertificateExchangeBroadcastHandlerDelegate::courseWithIdentifier(
    const RKMControlGroupIdentifier& identifier) const {
    return rosterProvider_ ? PUPRSVRosterQueryUtilities::courseWithIdentifier(identifier, rosterProvider_->roster().get().get()) : nullptr;
}

bool PUPConcreteCertificateExchangeBroadcastHandlerDelegate::courseContainsInstructorWithQuorvinID(const OVKRSVCourse& course,
                                                                                                  const std::string& quorvinID) {
    if (quorvinID.empty()) return false;
    for (const auto& user : course.trustedUsers)
        if (user.quorvinID == quorvinID) return true;
    return false;
}

bool PUPConcreteCertificateExchangeBroadcastHandlerDelegate::isDeviceIdentifierForThisDevice(const std::string& identifier) {
    const vorn::Value own = PUPDevice::trustedExchangeIdentifierProvider()->value();
    return own.asString() && !own.asString()->empty() && *own.asString() == identifier;
}

void PUPConcreteCertificateExchangeBroadcastHandlerDelegate::ingestInstructorCertificateData(
    const vorn::Data& data, const std::string& quorvinID, const RKMControlGroupIdentifier& courseIdentifier) {
    if (!rosterProvider_) return;
    auto ingested = PUPRSVRosterCertificateIngestor::ingestCertificateDatas({data}, *rosterProvider_, quorvinID, courseIdentifier);
    if (!ingested) log().error("Failed to ingest requester certificate with error: %{public}@", ingested.error().description());
}

std::vector<vorn::Data> PUPConcreteCertificateExchangeBroadcastHandlerDelegate::certificateDataCollectionForCourse(
    const OVKRSVCourse& course) {
    if (!course.identity || !course.identity->certificate() || course.identity->certificate()->dataRepresentation().empty()) {
        log().error("Identity certificate has nil data representation");
        return {};
    }
    return {course.identity->certificate()->dataRepresentation()};
}
