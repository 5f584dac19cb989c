// One course the student is enrolled in, as the daemon core reads it: its
// group identifier, its type (0 managed, 1 ad hoc, 2 school roster), whether it
// is hidden, and its teachers by identifier.
//
//   auto record = PUPControlGroupEnrollmentRecord::managedKIPEnrollmentRecord();
//   record->isManaged();   // true
#pragma once

#include "OrvelleKit/OVKUser.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class PUPControlGroupEnrollmentRecord {
public:
    enum Type : std::uint64_t { Managed = 0, AdHoc = 1, SchoolRoster = 2 };

    PUPControlGroupEnrollmentRecord(RKMControlGroupIdentifier groupIdentifier, Type type, bool hidden = false);
    // The built-in record of local clients that name no course.
    static std::shared_ptr<PUPControlGroupEnrollmentRecord> managedKIPEnrollmentRecord();

    const RKMControlGroupIdentifier& groupIdentifier() const { return groupIdentifier_; }
    Type type() const { return type_; }
    bool isManaged() const { return type_ == Managed; }
    bool isHidden() const { return hidden_; }
    const std::map<std::string, OVKUser>& instructorsByIdentifier() const { return instructorsByIdentifier_; }
    void setInstructorsByIdentifier(std::map<std::string, OVKUser> instructors) {
        instructorsByIdentifier_ = std::move(instructors);
    }
    std::string description() const;

private:
    RKMControlGroupIdentifier groupIdentifier_;
    Type type_;
    bool hidden_;
    std::map<std::string, OVKUser> instructorsByIdentifier_;
};
