// The student's rolling identity set in one course, held by its enrollment
// record under "RollingCourseIdentitySet".
//
//   PUPRollingCourseIdentitySet seeded(*deviceSet, studentIdentifier, group);  // shares the device's items
#pragma once

#include "PUPRollingDeviceIdentitySet.h"

#include "OrvelleKit/RKMControlGroupIdentifier.h"

class PUPCoursePrivateIdentity;

class PUPRollingCourseIdentitySet : public PUPRollingDeviceIdentitySet {
public:
    PUPRollingCourseIdentitySet() = default;
    PUPRollingCourseIdentitySet(std::optional<vorn::Data> active, std::optional<vorn::Data> staged,
                                std::optional<std::string> userIdentifier,
                                std::optional<RKMControlGroupIdentifier> groupIdentifier);
    // The same keychain items as another set.
    PUPRollingCourseIdentitySet(const PUPRollingIdentitySet& rollingIdentity, std::optional<std::string> userIdentifier,
                                std::optional<RKMControlGroupIdentifier> groupIdentifier);
    explicit PUPRollingCourseIdentitySet(const PUPCoursePrivateIdentity& identity);
    // Without "groupIdentifier": a random organization with group 0; one that does not parse: none.
    static std::shared_ptr<PUPRollingCourseIdentitySet> initWithDictionary(const vorn::Dictionary& dictionary);

    const std::optional<RKMControlGroupIdentifier>& groupIdentifier() const { return groupIdentifier_; }

    vorn::Dictionary dictionaryValue() const override;
    const char* className() const override { return "PUPRollingCourseIdentitySet"; }
    std::shared_ptr<PUPRollingIdentitySet> copy() const override;
    bool isEqual(const PUPRollingIdentitySet& other) const override;
    std::size_t hash() const override;

private:
    std::optional<RKMControlGroupIdentifier> groupIdentifier_;
};
