// The student's identity in one course as earlier versions stored it under a
// record's "PrivateIdentity"; the record loader turns it into a rolling
// course identity set.
//
//   auto legacy = PUPCoursePrivateIdentity::initWithDictionary(record.dictionary("PrivateIdentity"), groupString);
#pragma once

#include "PUPDevicePrivateIdentity.h"

#include "OrvelleKit/RKMControlGroupIdentifier.h"

class PUPCoursePrivateIdentity : public PUPDevicePrivateIdentity {
public:
    PUPCoursePrivateIdentity(std::optional<vorn::Data> identity, std::optional<vorn::Data> staged,
                             std::optional<RKMControlGroupIdentifier> groupIdentifier, std::string studentIdentifier);
    // The dictionary with its "GroupIdentifier" replaced by the given string; none
    // when the superclass keys hold the wrong types. Without "StudentIdentifier" a
    // random one is used.
    static std::optional<PUPCoursePrivateIdentity> initWithDictionary(const vorn::Dictionary& dictionary,
                                                                      const std::string& groupIdentifier);
    vorn::Dictionary dictionaryValue() const;

    const std::optional<RKMControlGroupIdentifier>& groupIdentifier() const { return groupIdentifier_; }
    const std::string& studentIdentifier() const { return studentIdentifier_; }
    void setStudentIdentifier(const std::string& identifier);
    static std::string prefixForStudentIdentifier(const std::string& identifier) { return "member: " + identifier; }

    friend bool operator==(const PUPCoursePrivateIdentity& a, const PUPCoursePrivateIdentity& b) {
        return static_cast<const OVKPrivateIdentity&>(a) == static_cast<const OVKPrivateIdentity&>(b) &&
               a.groupIdentifier_ == b.groupIdentifier_ && a.studentIdentifier_ == b.studentIdentifier_;
    }

private:
    std::optional<RKMControlGroupIdentifier> groupIdentifier_;
    std::string studentIdentifier_;
};
