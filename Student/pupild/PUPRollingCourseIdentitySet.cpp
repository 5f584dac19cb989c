#include "PUPRollingCourseIdentitySet.h"

#include "PUPCoursePrivateIdentity.h"

#include "Foundation/UUID.h"

PUPRollingCourseIdentitySet::PUPRollingCourseIdentitySet(std::optional<vorn::Data> active, std::optional<vorn::Data> staged,
                                                         std::optional<std::string> userIdentifier,
                                                         std::optional<RKMControlGroupIdentifier> groupIdentifier)
    : PUPRollingDeviceIdentitySet(std::move(active), std::move(staged), std::move(userIdentifier)),
      groupIdentifier_(std::move(groupIdentifier)) {}

PUPRollingCourseIdentitySet::PUPRollingCourseIdentitySet(const PUPRollingIdentitySet& rollingIdentity,
                                                         std::optional<std::string> userIdentifier,
                                                         std::optional<RKMControlGroupIdentifier> groupIdentifier)
    : PUPRollingCourseIdentitySet(rollingIdentity.activeIdentityPersistentID(), rollingIdentity.stagedIdentityPersistentID(),
                                  std::move(userIdentifier), std::move(groupIdentifier)) {}

PUPRollingCourseIdentitySet::PUPRollingCourseIdentitySet(const PUPCoursePrivateIdentity& identity)
    : PUPRollingCourseIdentitySet(identity.identityPersistentId(), identity.stagedIdentityPersistentId(),
                                  identity.studentIdentifier(), identity.groupIdentifier()) {}

std::shared_ptr<PUPRollingCourseIdentitySet> PUPRollingCourseIdentitySet::initWithDictionary(const vorn::Dictionary& dictionary) {
    auto set = std::make_shared<PUPRollingCourseIdentitySet>();
    set->readUserKeys(dictionary);
    if (const auto* value = dictionary.find("groupIdentifier")) {
        if (const auto* text = value->asString()) set->groupIdentifier_ = RKMControlGroupIdentifier::initWithString(*text);
    } else {
        set->groupIdentifier_ = RKMControlGroupIdentifier(vorn::UUID::random(), 0);
    }
    return set;
}

vorn::Dictionary PUPRollingCourseIdentitySet::dictionaryValue() const {
    auto dictionary = PUPRollingDeviceIdentitySet::dictionaryValue();
    if (groupIdentifier_) dictionary.set("groupIdentifier", groupIdentifier_->stringValue());
    return dictionary;
}

std::shared_ptr<PUPRollingIdentitySet> PUPRollingCourseIdentitySet::copy() const {
    return std::make_shared<PUPRollingCourseIdentitySet>(*this);
}

bool PUPRollingCourseIdentitySet::isEqual(const PUPRollingIdentitySet& other) const {
    if (!PUPRollingDeviceIdentitySet::isEqual(other)) return false;
    return groupIdentifier_ == static_cast<const PUPRollingCourseIdentitySet&>(other).groupIdentifier_;
}

std::size_t PUPRollingCourseIdentitySet::hash() const {
    return PUPRollingDeviceIdentitySet::hash() ^
           std::hash<std::string>()(groupIdentifier_ ? groupIdentifier_->stringValue() : std::string());
}
