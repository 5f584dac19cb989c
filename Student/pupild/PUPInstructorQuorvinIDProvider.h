// The messaging accounts of a school-roster course's teachers, following the
// roster: replaced only when the set really changes. Teachers without an
// account add nothing; a course that is not in the roster gives the empty set.
//
//   auto accounts = PUPInstructorQuorvinIDProvider::make(rosterProvider, course);
//   accounts->quorvinIDs().addObserver(&kContext, vorn::ObservingOptions::Initial, [](auto&) { ... });
//
// Main thread only.
#pragma once

#include "PUPQuorvinIDProviding.h"

#include "OrvelleKit/OVKRSVRosterProviding.h"

#include <memory>

class PUPInstructorQuorvinIDProvider : public PUPQuorvinIDProviding,
                                       public std::enable_shared_from_this<PUPInstructorQuorvinIDProvider> {
public:
    static std::shared_ptr<PUPInstructorQuorvinIDProvider> make(std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                                                RKMControlGroupIdentifier courseIdentifier);
    ~PUPInstructorQuorvinIDProvider() override;

    vorn::Observable<std::set<std::string>>& quorvinIDs() override { return quorvinIDs_; }
    const RKMControlGroupIdentifier& courseIdentifier() const { return courseIdentifier_; }
    void updateQuorvinIDs();
    std::set<std::string> makeQuorvinIDSet() const;

    PUPInstructorQuorvinIDProvider(std::shared_ptr<OVKRSVRosterProviding> rosterProvider, RKMControlGroupIdentifier courseIdentifier);

private:
    std::shared_ptr<OVKRSVRosterProviding> rosterProvider_;
    RKMControlGroupIdentifier courseIdentifier_;
    vorn::Observable<std::set<std::string>> quorvinIDs_;
    vorn::ObservationToken rosterObservation_;
};
