// Turns the school roster into enrollment records of type 2: one visible record
// per course, with its teachers, no anchors and no rolling identity set (the
// student's identity comes from the roster). The set is replaced only when the
// roster gives different records, so every change its observers hear is real.
//
//   auto provider = PUPRSVEnrollmentRecordProvider::make(rosterProvider);   // observes the roster at once
//   provider->enrollmentRecords().addObserver(&kContext, ObservingOptions::None, [](auto&) { ... });
//
// Main thread only (the roster provider reports there).
#pragma once

#include "PUPControlGroupEnrollmentRecord.h"

#include "Foundation/Observable.h"
#include "OrvelleKit/OVKRSVRosterProviding.h"

#include <map>
#include <memory>
#include <vector>

// A set of records compared by value, whatever the order.
struct PUPRSVEnrollmentRecordSet {
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> records;
    friend bool operator==(const PUPRSVEnrollmentRecordSet& a, const PUPRSVEnrollmentRecordSet& b);
};

class PUPRSVEnrollmentRecordProvider : public std::enable_shared_from_this<PUPRSVEnrollmentRecordProvider> {
public:
    static std::shared_ptr<PUPRSVEnrollmentRecordProvider> make(std::shared_ptr<OVKRSVRosterProviding> rosterProvider);
    ~PUPRSVEnrollmentRecordProvider();

    vorn::Observable<PUPRSVEnrollmentRecordSet>& enrollmentRecords() { return enrollmentRecords_; }
    const std::shared_ptr<OVKRSVRosterProviding>& rosterProvider() const { return rosterProvider_; }

    void rosterDidChange();
    std::vector<std::shared_ptr<PUPControlGroupEnrollmentRecord>> makeEnrollmentRecords() const;
    static std::shared_ptr<PUPControlGroupEnrollmentRecord> makeEnrollmentRecordWithCourse(const OVKRSVCourse& course,
                                                                                           const OVKUser& groupUser);
    static std::map<std::string, OVKUser> makeInstructorsByIdentifierWithTrustedUsers(const std::vector<OVKRSVUser>& trustedUsers);
    // role: 1 student, 2 instructor.
    static OVKUser makeUserWithRSVUser(const OVKRSVUser& user, std::uint64_t role);

    explicit PUPRSVEnrollmentRecordProvider(std::shared_ptr<OVKRSVRosterProviding> rosterProvider);  // use make()

private:
    void startObservingRoster();
    void stopObservingRoster();

    std::shared_ptr<OVKRSVRosterProviding> rosterProvider_;
    vorn::Observable<PUPRSVEnrollmentRecordSet> enrollmentRecords_;
    vorn::ObservationToken rosterObservation_;
};
