// A rolling identity set of one user: its certificates' common names start
// with the user identifier.
#pragma once

#include "PUPRollingIdentitySet.h"

class PUPRollingUserIdentitySet : public PUPRollingIdentitySet {
public:
    PUPRollingUserIdentitySet() = default;
    PUPRollingUserIdentitySet(std::optional<vorn::Data> active, std::optional<vorn::Data> staged,
                              std::optional<std::string> userIdentifier);

    const std::optional<std::string>& userIdentifier() const { return userIdentifier_; }
    void setUserIdentifier(std::optional<std::string> identifier) { userIdentifier_ = std::move(identifier); }

    vorn::Dictionary dictionaryValue() const override;
    const char* className() const override { return "PUPRollingUserIdentitySet"; }
    std::shared_ptr<PUPRollingIdentitySet> copy() const override;
    std::optional<std::string> commonNamePrefix() const override { return userIdentifier_; }
    bool isEqual(const PUPRollingIdentitySet& other) const override;
    std::size_t hash() const override;

protected:
    // The user keys of a dictionary form; a value of another type counts as absent.
    void readUserKeys(const vorn::Dictionary& dictionary);

private:
    std::optional<std::string> userIdentifier_;
};
