// A pair of keychain identities that roll over: the active one in use now and
// a staged one made half a year before the active one ends. refreshIdentities
// brings the pair to its steady state and answers whether the owner of the set
// must be stored again.
//
//   PUPRollingCourseIdentitySet set(std::nullopt, std::nullopt, "student-1", group);
//   if (set.refreshIdentities()) store(record);   // generated an active identity
//
// Validity is judged against currentDate(): the wall clock, or a test's clock
// (setCurrentDateSource). Main thread only; keychain calls are synchronous.
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Value.h"
#include "OrvelleKit/OVKIdentityConfiguration.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class OVKKeychain;
class OVKCertificate;

class PUPRollingIdentitySet {
public:
    using DateSource = std::function<vorn::Date()>;

    PUPRollingIdentitySet() = default;
    PUPRollingIdentitySet(std::optional<vorn::Data> active, std::optional<vorn::Data> staged);
    virtual ~PUPRollingIdentitySet() = default;

    // Empty: back to the wall clock.
    static void setCurrentDateSource(DateSource source);
    static vorn::Date currentDate();

    const std::optional<vorn::Data>& activeIdentityPersistentID() const { return active_; }
    void setActiveIdentityPersistentID(std::optional<vorn::Data> reference) { active_ = std::move(reference); }
    const std::optional<vorn::Data>& stagedIdentityPersistentID() const { return staged_; }
    void setStagedIdentityPersistentID(std::optional<vorn::Data> reference) { staged_ = std::move(reference); }

    virtual vorn::Dictionary dictionaryValue() const;
    virtual const char* className() const { return "PUPRollingIdentitySet"; }
    virtual std::shared_ptr<PUPRollingIdentitySet> copy() const;
    // Abstract here: logs the fault and answers none.
    virtual std::optional<std::string> commonNamePrefix() const;

    // Parsed certificates of identity references, kept for the process; every
    // removal of an item by the daemon goes through removeKeychainItem, which
    // forgets it. forgetCachedCertificates: when the keychain itself changes (tests).
    static std::shared_ptr<OVKCertificate> cachedCertificateWithPersistentID(const vorn::Data& reference);
    static void removeKeychainItem(const vorn::Data& reference);
    static void forgetCachedCertificates();

    static std::string keychainGroup();
    std::shared_ptr<OVKKeychain> keychain() const;
    OVKIdentityConfiguration identityConfiguration() const;
    std::optional<vorn::Data> generateIdentity();

    bool refreshIdentities();
    void flushStagedIdentity();

    bool testingDefaultIsEqualToString(const std::string& value) const;
    bool shouldForceCreateStagedIdentity() const;
    bool shouldForceExpireActiveIdentity() const;
    bool isActiveIdentityValidObeyingOverride(bool obeyOverride) const;
    bool isTimeToStageIdentity() const;
    bool coerceIdentitySetToSteadyState();
    void promoteStagedIdentityToActiveIdentity();
    void createFreshActiveIdentityIfNeeded();

    // Exact class match, then the fields pairwise.
    virtual bool isEqual(const PUPRollingIdentitySet& other) const;
    virtual std::size_t hash() const;

protected:
    static std::optional<vorn::Data> dataValue(const vorn::Dictionary& dictionary, const char* key);
    void removeItem(const vorn::Data& reference) const;
    std::shared_ptr<OVKCertificate> activeCertificate() const;

private:
    std::optional<vorn::Data> active_;
    std::optional<vorn::Data> staged_;
    mutable std::optional<std::pair<vorn::Data, std::shared_ptr<OVKCertificate>>> activeLookup_;
};

inline bool operator==(const PUPRollingIdentitySet& a, const PUPRollingIdentitySet& b) { return a.isEqual(b); }
