#include "PUPRollingUserIdentitySet.h"

PUPRollingUserIdentitySet::PUPRollingUserIdentitySet(std::optional<vorn::Data> active, std::optional<vorn::Data> staged,
                                                     std::optional<std::string> userIdentifier)
    : PUPRollingIdentitySet(std::move(active), std::move(staged)), userIdentifier_(std::move(userIdentifier)) {}

void PUPRollingUserIdentitySet::readUserKeys(const vorn::Dictionary& dictionary) {
    setActiveIdentityPersistentID(dataValue(dictionary, "activeIdentityPersistentID"));
    setStagedIdentityPersistentID(dataValue(dictionary, "stagedIdentityPersistentID"));
    userIdentifier_ = dictionary.string("userIdentifier");
}

vorn::Dictionary PUPRollingUserIdentitySet::dictionaryValue() const {
    auto dictionary = PUPRollingIdentitySet::dictionaryValue();
    if (userIdentifier_) dictionary.set("userIdentifier", *userIdentifier_);
    return dictionary;
}

std::shared_ptr<PUPRollingIdentitySet> PUPRollingUserIdentitySet::copy() const {
    return std::make_shared<PUPRollingUserIdentitySet>(*this);
}

bool PUPRollingUserIdentitySet::isEqual(const PUPRollingIdentitySet& other) const {
    if (!PUPRollingIdentitySet::isEqual(other)) return false;
    return userIdentifier_ == static_cast<const PUPRollingUserIdentitySet&>(other).userIdentifier_;
}

std::size_t PUPRollingUserIdentitySet::hash() const {
    return PUPRollingIdentitySet::hash() ^ std::hash<std::string>()(userIdentifier_.value_or(""));
}
