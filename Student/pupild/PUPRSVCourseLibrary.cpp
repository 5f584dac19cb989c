#include "PUPRSVCourseLibrary.h"

#include "PUPRSVRosterQueryUtilities.h"

namespace {
int kRecordsContext;
}

std::shared_ptr<PUPRSVCourseLibrary> PUPRSVCourseLibrary::make(std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                                               std::shared_ptr<OVKCertificateConduit> certificateConduit,
                                                               QNDOperationQueue* queue) {
    auto library = std::make_shared<PUPRSVCourseLibrary>(std::move(rosterProvider), std::move(certificateConduit), queue);
    library->recordsObservation_ = library->enrollmentRecordProvider_->enrollmentRecords().addObserver(
        &kRecordsContext, vorn::ObservingOptions::None, [weak = std::weak_ptr(library)](const auto&) {
            auto self = weak.lock();
            if (self && self->observer_) self->observer_();
        });
    return library;
}

PUPRSVCourseLibrary::PUPRSVCourseLibrary(std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                         std::shared_ptr<OVKCertificateConduit> certificateConduit, QNDOperationQueue* queue)
    : rosterProvider_(std::move(rosterProvider)),
      certificateRefresher_(std::make_shared<PUPRSVCertificateRefresher>(rosterProvider_, std::move(certificateConduit), queue)),
      enrollmentRecordProvider_(PUPRSVEnrollmentRecordProvider::make(rosterProvider_)),
      exchangeHandlerDelegate_(std::make_shared<PUPConcreteCertificateExchangeBroadcastHandlerDelegate>(rosterProvider_)) {}

PUPRSVCourseLibrary::~PUPRSVCourseLibrary() {
    if (recordsObservation_) enrollmentRecordProvider_->enrollmentRecords().removeObserver(recordsObservation_);
}

void PUPRSVCourseLibrary::refreshCourses() {
    if (rosterProvider_) rosterProvider_->refresh();
}

void PUPRSVCourseLibrary::refreshCertificatesForCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier,
                                                                     const std::string& targetIPAddress, std::function<void(bool)> completion) {
    certificateRefresher_->refreshCertificatesForCourseWithIdentifier(courseIdentifier, targetIPAddress, std::move(completion));
}

void PUPRSVCourseLibrary::cancelRefreshCertificatesForCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier,
                                                                           const std::string& targetIPAddress) {
    certificateRefresher_->cancelRefreshCertificatesForCourseWithIdentifier(courseIdentifier, targetIPAddress);
}

bool PUPRSVCourseLibrary::containsCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier) const {
    return rosterProvider_ && PUPRSVRosterQueryUtilities::courseWithIdentifier(courseIdentifier, rosterProvider_->roster().get().get());
}

std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> PUPRSVCourseLibrary::enrollmentRecords() const {
    return enrollmentRecordProvider_->enrollmentRecords().get().records;
}

std::shared_ptr<OVKIdentity> PUPRSVCourseLibrary::clientIdentityForCourseIdentifier(const RKMControlGroupIdentifier& course) {
    return rosterProvider_ ? PUPRSVRosterQueryUtilities::userIdentityForCourseWithIdentifier(course, rosterProvider_->roster().get().get())
                           : nullptr;
}

std::vector<std::shared_ptr<OVKCertificate>> PUPRSVCourseLibrary::trustedAnchorCertificatesForCourseIdentifier(
    const RKMControlGroupIdentifier& course) {
    if (!rosterProvider_) return {};
    return PUPRSVRosterQueryUtilities::trustedUserCertificatesForCourseWithIdentifier(course, rosterProvider_->roster().get().get())
        .value_or(std::vector<std::shared_ptr<OVKCertificate>>{});
}

OVKCertificatesRequestResult PUPRSVCourseLibrary::certificateExchangeHandler(OVKCertificateExchangeBroadcastHandler& handler,
                                                                            const std::string& requester, std::int64_t sourceRole,
                                                                            std::int64_t destinationRole,
                                                                            const RKMControlGroupIdentifier& controlGroupIdentifier,
                                                                            const std::string& destinationDeviceIdentifier,
                                                                            const std::optional<vorn::Data>& requesterCertificate) {
    return exchangeHandlerDelegate_->certificateExchangeHandler(handler, requester, sourceRole, destinationRole, controlGroupIdentifier,
                                                                destinationDeviceIdentifier, requesterCertificate);
}
