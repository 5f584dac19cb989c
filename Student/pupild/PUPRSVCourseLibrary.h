// The school-roster course library: the roster's courses as enrollment
// records for the configuration manager, the student's identity and the
// teachers' certificates of each course for the class-session browser, and
// the certificate refresh and exchange of the roster's courses.
//
//   auto library = PUPRSVCourseLibrary::make(OVKRSVConcreteRosterProvider::studentRosterProvider(), conduit);
//   auto manager = std::make_shared<PUPConfigurationManager>(PUPConfigurationManager::Stores{}, library);
//   handler->setDelegate(library);      // the certificate exchange's requests
//
// Without a roster provider (under test) it has no records, identities nor
// courses. Main thread only; lives as long as the daemon.
#pragma once

#include "PUPConcreteCertificateExchangeBroadcastHandlerDelegate.h"
#include "PUPCourseLibrary.h"
#include "PUPRSVCertificateRefresher.h"
#include "PUPRSVEnrollmentRecordProvider.h"

#include "OrvelleKit/OVKCertificateConduit.h"
#include "OrvelleKit/OVKRSVRosterProviding.h"

#include <functional>
#include <memory>

class PUPRSVCourseLibrary : public PUPCourseLibrary,
                            public OVKCertificateExchangeBroadcastHandlerDelegate,
                            public std::enable_shared_from_this<PUPRSVCourseLibrary> {
public:
    static std::shared_ptr<PUPRSVCourseLibrary> make(std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                                     std::shared_ptr<OVKCertificateConduit> certificateConduit,
                                                     QNDOperationQueue* queue = nullptr);
    ~PUPRSVCourseLibrary() override;

    const std::shared_ptr<OVKRSVRosterProviding>& rosterProvider() const { return rosterProvider_; }
    const std::shared_ptr<PUPRSVEnrollmentRecordProvider>& enrollmentRecordProvider() const { return enrollmentRecordProvider_; }
    const std::shared_ptr<PUPConcreteCertificateExchangeBroadcastHandlerDelegate>& exchangeHandlerDelegate() const {
        return exchangeHandlerDelegate_;
    }
    const std::shared_ptr<PUPRSVCertificateRefresher>& certificateRefresher() const { return certificateRefresher_; }

    void refreshCourses() override;
    void refreshCertificatesForCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress,
                                                    std::function<void(bool)> completion);
    void cancelRefreshCertificatesForCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier, const std::string& targetIPAddress);
    bool containsCourseWithIdentifier(const RKMControlGroupIdentifier& courseIdentifier) const;

    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> enrollmentRecords() const override;
    std::shared_ptr<OVKIdentity> clientIdentityForCourseIdentifier(const RKMControlGroupIdentifier& course) override;
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForCourseIdentifier(const RKMControlGroupIdentifier& course) override;
    void setEnrollmentRecordsObserver(std::function<void()> observer) override { observer_ = std::move(observer); }

    OVKCertificatesRequestResult certificateExchangeHandler(OVKCertificateExchangeBroadcastHandler& handler, const std::string& requester,
                                                            std::int64_t sourceRole, std::int64_t destinationRole,
                                                            const RKMControlGroupIdentifier& controlGroupIdentifier,
                                                            const std::string& destinationDeviceIdentifier,
                                                            const std::optional<vorn::Data>& requesterCertificate) override;

    PUPRSVCourseLibrary(std::shared_ptr<OVKRSVRosterProviding> rosterProvider, std::shared_ptr<OVKCertificateConduit> certificateConduit,
                        QNDOperationQueue* queue);  // use make()

private:
    std::shared_ptr<OVKRSVRosterProviding> rosterProvider_;
    std::shared_ptr<PUPRSVCertificateRefresher> certificateRefresher_;
    std::shared_ptr<PUPRSVEnrollmentRecordProvider> enrollmentRecordProvider_;
    std::shared_ptr<PUPConcreteCertificateExchangeBroadcastHandlerDelegate> exchangeHandlerDelegate_;
    std::function<void()> observer_;
    vorn::ObservationToken recordsObservation_;
};
