// One course the student belongs to: who the course is, who teaches it, who
// the student is in it, and its life state. Ad-hoc records persist in their
// dictionary form; managed and school-roster records are rebuilt.
//
//   auto record = PUPControlGroupEnrollmentRecord::initWithDictionary(stored, PUPControlGroupEnrollmentRecord::AdHoc, false);
//   if (!record) ...                       // a refused dictionary
//   auto copy = record->copy();            // through the dictionary form; never touches the keychain
//
// A mutable value used on the main thread only. Equality compares the course's
// fields but not its type (only whether it is managed) nor its identities;
// the hash uses only fields that equality compares.
#pragma once

#include "PUPRollingCourseIdentitySet.h"

#include "Foundation/Date.h"
#include "Foundation/Value.h"
#include "OrvelleKit/OVKCourse.h"
#include "OrvelleKit/OVKUser.h"
#include "OrvelleKit/RKMControlGroupIdentifier.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class PUPControlGroupEnrollmentRecord {
public:
    enum Type : std::uint64_t { Managed = 0, AdHoc = 1, SchoolRoster = 2 };

    struct Fields {
        RKMControlGroupIdentifier groupIdentifier;
        std::string groupName;
        std::optional<std::string> groupDescription;
        std::uint64_t groupMascotType = 0;
        std::uint64_t groupColorType = 0;
        std::shared_ptr<PUPRollingCourseIdentitySet> rollingCourseIdentitySet;
        std::map<std::string, OVKUser> instructorsByIdentifier;
        std::vector<vorn::Data> trustedAnchorCertificatePersistentIDs;
        std::optional<OVKUser> groupUser;
        bool tombstoned = false;
        bool requestingUnenroll = false;
        std::optional<vorn::Date> automaticRemovalDate;
        std::uint64_t type = Managed;
        bool hidden = false;
    };

    // Sets the group user's role to student and every instructor's to instructor.
    explicit PUPControlGroupEnrollmentRecord(Fields fields);
    // A bare record of a course (no name, users or anchors).
    PUPControlGroupEnrollmentRecord(RKMControlGroupIdentifier groupIdentifier, Type type, bool hidden = false);

    // None for a refused dictionary. migrate: flush a staged identity whose name
    // is corrupt (loading from the store); copies never migrate.
    static std::shared_ptr<PUPControlGroupEnrollmentRecord> initWithDictionary(const vorn::Dictionary& dictionary,
                                                                               std::uint64_t type, bool hidden,
                                                                               bool migrate = true);
    vorn::Dictionary dictionaryValue() const;
    std::shared_ptr<PUPControlGroupEnrollmentRecord> copy() const;

    static std::shared_ptr<PUPControlGroupEnrollmentRecord> managedKIPEnrollmentRecord();
    static std::shared_ptr<PUPControlGroupEnrollmentRecord> adHocKIPEnrollmentRecord();
    static std::shared_ptr<PUPControlGroupEnrollmentRecord> rsvKIPEnrollmentRecord();

    const RKMControlGroupIdentifier& groupIdentifier() const { return f_.groupIdentifier; }
    void setGroupIdentifier(RKMControlGroupIdentifier identifier) { f_.groupIdentifier = std::move(identifier); }
    const std::string& groupName() const { return f_.groupName; }
    void setGroupName(std::string name) { f_.groupName = std::move(name); }
    const std::optional<std::string>& groupDescription() const { return f_.groupDescription; }
    void setGroupDescription(std::optional<std::string> text) { f_.groupDescription = std::move(text); }
    std::uint64_t groupMascotType() const { return f_.groupMascotType; }
    void setGroupMascotType(std::uint64_t value) { f_.groupMascotType = value; }
    std::uint64_t groupColorType() const { return f_.groupColorType; }
    void setGroupColorType(std::uint64_t value) { f_.groupColorType = value; }
    const std::optional<OVKUser>& groupUser() const { return f_.groupUser; }
    void setGroupUser(std::optional<OVKUser> user) { f_.groupUser = std::move(user); }
    const std::map<std::string, OVKUser>& instructorsByIdentifier() const { return f_.instructorsByIdentifier; }
    void setInstructorsByIdentifier(std::map<std::string, OVKUser> instructors) {
        f_.instructorsByIdentifier = std::move(instructors);
    }
    const std::vector<vorn::Data>& trustedAnchorCertificatePersistentIDs() const {
        return f_.trustedAnchorCertificatePersistentIDs;
    }
    void setTrustedAnchorCertificatePersistentIDs(std::vector<vorn::Data> anchors) {
        f_.trustedAnchorCertificatePersistentIDs = std::move(anchors);
    }
    Type type() const { return Type(f_.type); }
    bool isHidden() const { return f_.hidden; }
    void setHidden(bool hidden) { f_.hidden = hidden; }
    bool isTombstoned() const { return f_.tombstoned; }
    void setTombstoned(bool tombstoned) { f_.tombstoned = tombstoned; }
    bool isRequestingUnenroll() const { return f_.requestingUnenroll; }
    void setRequestingUnenroll(bool requesting) { f_.requestingUnenroll = requesting; }
    const std::optional<vorn::Date>& automaticRemovalDate() const { return f_.automaticRemovalDate; }
    void setAutomaticRemovalDate(std::optional<vorn::Date> date) { f_.automaticRemovalDate = date; }
    const std::shared_ptr<PUPRollingCourseIdentitySet>& rollingCourseIdentitySet() const {
        return f_.rollingCourseIdentitySet;
    }
    void setRollingCourseIdentitySet(std::shared_ptr<PUPRollingCourseIdentitySet> set) {
        f_.rollingCourseIdentitySet = std::move(set);
    }

    bool isManaged() const { return f_.type == Managed; }
    bool isAdHoc() const { return f_.type == AdHoc; }
    bool isModifiable() const { return f_.type == AdHoc; }
    bool isRSV() const { return f_.type == SchoolRoster; }

    std::vector<OVKUser> instructors() const;
    // Whether the removal day has come for the given (internet) date; none: NO.
    bool shouldRemoveRecordToday(const std::optional<vorn::Date>& date) const;
    bool studentCredentialsAreValid() const;
    std::vector<vorn::Data> validTrustedAnchorPersistentIDs() const;
    std::uint64_t ovkCourseType() const;
    std::shared_ptr<OVKCourse> ovkCourse() const;

    bool isEqual(const PUPControlGroupEnrollmentRecord& other) const;
    std::size_t hash() const;
    std::string description() const;

private:
    Fields f_;
};

inline bool operator==(const PUPControlGroupEnrollmentRecord& a, const PUPControlGroupEnrollmentRecord& b) {
    return a.isEqual(b);
}
