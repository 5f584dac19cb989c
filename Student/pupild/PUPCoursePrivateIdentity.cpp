#include "PUPCoursePrivateIdentity.h"

#include "Foundation/UUID.h"

PUPCoursePrivateIdentity::PUPCoursePrivateIdentity(std::optional<vorn::Data> identity, std::optional<vorn::Data> staged,
                                                   std::optional<RKMControlGroupIdentifier> groupIdentifier,
                                                   std::string studentIdentifier)
    : groupIdentifier_(std::move(groupIdentifier)), studentIdentifier_(std::move(studentIdentifier)) {
    setIdentityPersistentId(std::move(identity));
    setStagedIdentityPersistentId(std::move(staged));
    setCommonNamePrefix(prefixForStudentIdentifier(studentIdentifier_));
}

std::optional<PUPCoursePrivateIdentity> PUPCoursePrivateIdentity::initWithDictionary(const vorn::Dictionary& dictionary,
                                                                                     const std::string& groupIdentifier) {
    auto legacy = OVKPrivateIdentity::initWithDictionary(dictionary);
    if (!legacy) return std::nullopt;
    auto student = dictionary.string("StudentIdentifier").value_or(vorn::UUID::random().uuidString());
    return PUPCoursePrivateIdentity(legacy->identityPersistentId(), legacy->stagedIdentityPersistentId(),
                                    RKMControlGroupIdentifier::initWithString(groupIdentifier), std::move(student));
}

vorn::Dictionary PUPCoursePrivateIdentity::dictionaryValue() const {
    auto dictionary = OVKPrivateIdentity::dictionaryValue();
    dictionary.set("StudentIdentifier", studentIdentifier_);
    if (groupIdentifier_) dictionary.set("GroupIdentifier", groupIdentifier_->stringValue());
    return dictionary;
}

void PUPCoursePrivateIdentity::setStudentIdentifier(const std::string& identifier) {
    if (identifier == studentIdentifier_) return;
    studentIdentifier_ = identifier;
    setCommonNamePrefix(prefixForStudentIdentifier(identifier));
}
