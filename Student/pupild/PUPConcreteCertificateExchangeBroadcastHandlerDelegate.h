// Decides a teacher's request for the student's certificate of a school-roster
// course. The request is valid only when, in this order: it does not come from
// a student (source role 0), is not addressed to a teacher (destination role
// 1), names a course of the roster, comes from one of that course's teachers
// (the requester is the account the messaging service authenticated) and is
// addressed to this device's trusted-exchange identifier. A valid request's
// certificate is stored for that teacher (a failure is only logged) and the
// answer is the student's certificate of the course.
//
//   auto delegate = std::make_shared<PUPConcreteCertificateExchangeBroadcastHandlerDelegate>(rosterProvider);
//
// Main thread only: the broadcaster delivers there, where the roster changes.
#pragma once

#include "OrvelleKit/OVKCertificateExchangeBroadcastHandlerDelegate.h"
#include "OrvelleKit/OVKRSVRosterProviding.h"

#include <memory>

class PUPConcreteCertificateExchangeBroadcastHandlerDelegate : public OVKCertificateExchangeBroadcastHandlerDelegate {
public:
    explicit PUPConcreteCertificateExchangeBroadcastHandlerDelegate(std::shared_ptr<OVKRSVRosterProviding> rosterProvider)
        : rosterProvider_(std::move(rosterProvider)) {}

    const std::shared_ptr<OVKRSVRosterProviding>& rosterProvider() const { return rosterProvider_; }

    OVKCertificatesRequestResult certificateExchangeHandler(OVKCertificateExchangeBroadcastHandler& handler, const std::string& requester,
                                                            std::int64_t sourceRole, std::int64_t destinationRole,
                                                            const RKMControlGroupIdentifier& controlGroupIdentifier,
                                                            const std::string& destinationDeviceIdentifier,
                                                            const std::optional<vorn::Data>& requesterCertificate) override;

    const OVKRSVCourse* courseWithIdentifier(const RKMControlGroupIdentifier& identifier) const;
    static bool courseContainsInstructorWithQuorvinID(const OVKRSVCourse& course, const std::string& quorvinID);
    static bool isDeviceIdentifierForThisDevice(const std::string& identifier);
    void ingestInstructorCertificateData(const vorn::Data& data, const std::string& quorvinID,
                                         const RKMControlGroupIdentifier& courseIdentifier);
    static std::vector<vorn::Data> certificateDataCollectionForCourse(const OVKRSVCourse& course);

private:
    std::shared_ptr<OVKRSVRosterProviding> rosterProvider_;
};
