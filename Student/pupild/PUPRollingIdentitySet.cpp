#include "PUPRollingIdentitySet.h"

#include "PUPTestingSwitches.h"

#include "Foundation/UUID.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKCertificate.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKIdentity.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include <cstring>
#include <functional>
#include <map>

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

PUPRollingIdentitySet::DateSource& dateSource() {
    static PUPRollingIdentitySet::DateSource source;
    return source;
}

std::size_t hashData(const std::optional<vorn::Data>& data) {
    if (!data) return 0;
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

}  // namespace

PUPRollingIdentitySet::PUPRollingIdentitySet(std::optional<vorn::Data> active, std::optional<vorn::Data> staged)
    : active_(std::move(active)), staged_(std::move(staged)) {}

void PUPRollingIdentitySet::setCurrentDateSource(DateSource source) { dateSource() = std::move(source); }

vorn::Date PUPRollingIdentitySet::currentDate() { return dateSource() ? dateSource()() : vorn::Date::now(); }

std::optional<vorn::Data> PUPRollingIdentitySet::dataValue(const vorn::Dictionary& dictionary, const char* key) {
    return dictionary.data(key);  // a value of another type counts as absent
}

vorn::Dictionary PUPRollingIdentitySet::dictionaryValue() const {
    vorn::Dictionary dictionary;
    if (active_) dictionary.set("activeIdentityPersistentID", *active_);
    if (staged_) dictionary.set("stagedIdentityPersistentID", *staged_);
    return dictionary;
}

std::shared_ptr<PUPRollingIdentitySet> PUPRollingIdentitySet::copy() const {
    return std::make_shared<PUPRollingIdentitySet>(*this);
}

std::optional<std::string> PUPRollingIdentitySet::commonNamePrefix() const {
    generalLog().fault("commonNamePrefix is an abstract method and should be overridden by subclasses");
    return std::nullopt;
}

std::string PUPRollingIdentitySet::keychainGroup() { return OVKOrvelleKeychainGroupIdentifier; }

std::shared_ptr<OVKKeychain> PUPRollingIdentitySet::keychain() const { return OVKKeychainProvider::sharedProvider().keychain(); }

OVKIdentityConfiguration PUPRollingIdentitySet::identityConfiguration() const {
    OVKIdentityConfiguration configuration(commonNamePrefix().value_or("") + " " + vorn::UUID::random().uuidString());
    // Generated certificates start on the date their validity is judged against.
    configuration.setStartDate(currentDate());
    return configuration;
}

std::optional<vorn::Data> PUPRollingIdentitySet::generateIdentity() {
    auto chain = keychain();
    if (!chain) return std::nullopt;
    auto identity = chain->makeIdentityWithConfiguration(identityConfiguration());
    if (!identity || !*identity) return std::nullopt;
    auto reference = chain->addIdentity(**identity, keychainGroup());
    if (!reference) return std::nullopt;
    return *reference;
}

std::shared_ptr<OVKCertificate> PUPRollingIdentitySet::activeCertificate() const {
    if (!active_) return nullptr;
    // One refresh asks twice; the keychain parses the certificate once.
    if (activeLookup_ && activeLookup_->first == *active_) return activeLookup_->second;
    activeLookup_.emplace(*active_, cachedCertificateWithPersistentID(*active_));
    return activeLookup_->second;
}

namespace {

std::map<vorn::Data, std::shared_ptr<OVKCertificate>>& certificateCache() {
    static std::map<vorn::Data, std::shared_ptr<OVKCertificate>> cache;
    return cache;
}

}  // namespace

std::shared_ptr<OVKCertificate> PUPRollingIdentitySet::cachedCertificateWithPersistentID(const vorn::Data& reference) {
    auto& cache = certificateCache();
    if (auto found = cache.find(reference); found != cache.end()) return found->second;
    // Only the certificate: the private key is never decoded for a validity check.
    auto chain = OVKKeychainProvider::sharedProvider().keychain();
    auto certificate = chain ? chain->certificateWithPersistentID(reference) : nullptr;
    if (certificate) cache.emplace(reference, certificate);  // a missing item is asked again next time
    return certificate;
}

void PUPRollingIdentitySet::removeKeychainItem(const vorn::Data& reference) {
    certificateCache().erase(reference);
    if (auto chain = OVKKeychainProvider::sharedProvider().keychain()) (void)chain->removeItemWithPersistentID(reference);
}

void PUPRollingIdentitySet::forgetCachedCertificates() { certificateCache().clear(); }

void PUPRollingIdentitySet::removeItem(const vorn::Data& reference) const { removeKeychainItem(reference); }

bool PUPRollingIdentitySet::testingDefaultIsEqualToString(const std::string& value) const {
    return PUPTestingSwitches::certificateSwitchIs(value);
}

bool PUPRollingIdentitySet::shouldForceCreateStagedIdentity() const { return testingDefaultIsEqualToString("stage"); }

bool PUPRollingIdentitySet::shouldForceExpireActiveIdentity() const { return testingDefaultIsEqualToString("expire"); }

bool PUPRollingIdentitySet::isActiveIdentityValidObeyingOverride(bool obeyOverride) const {
    if (obeyOverride && shouldForceExpireActiveIdentity()) return false;
    auto certificate = activeCertificate();
    if (!certificate) return false;
    // Treated as expired from one day before the certificate's end.
    return certificate->validityDateInterval().ovk_dateIntervalByAddingTimeInterval(-OVKDayInterval).containsDate(currentDate());
}

bool PUPRollingIdentitySet::isTimeToStageIdentity() const {
    if (shouldForceCreateStagedIdentity()) return true;
    auto certificate = activeCertificate();
    if (!certificate) return true;
    return !certificate->validityDateInterval().ovk_dateIntervalByAddingTimeInterval(-OVKHalfYearInterval).containsDate(
        currentDate());
}

bool PUPRollingIdentitySet::coerceIdentitySetToSteadyState() {
    bool changed = false;
    if (!active_ && !staged_) {
        active_ = generateIdentity();
        changed = true;
    }
    if (!active_) {
        promoteStagedIdentityToActiveIdentity();
        changed = true;
    }
    return changed;
}

void PUPRollingIdentitySet::promoteStagedIdentityToActiveIdentity() {
    if (active_) {
        generalLog().info("Promoting staged identity. Removing active identity");
        removeItem(*active_);
    }
    active_ = std::move(staged_);
    staged_.reset();
}

void PUPRollingIdentitySet::createFreshActiveIdentityIfNeeded() {
    if (!active_) active_ = generateIdentity();
}

bool PUPRollingIdentitySet::refreshIdentities() {
    bool changed = coerceIdentitySetToSteadyState();
    if (!isActiveIdentityValidObeyingOverride(true)) {
        promoteStagedIdentityToActiveIdentity();
        if (!isActiveIdentityValidObeyingOverride(false)) promoteStagedIdentityToActiveIdentity();
        createFreshActiveIdentityIfNeeded();
        changed = true;
    }
    if (!staged_ && isTimeToStageIdentity()) {
        staged_ = generateIdentity();
        changed = true;
    }
    return changed;
}

void PUPRollingIdentitySet::flushStagedIdentity() {
    if (!staged_) return;
    generalLog().info("Flushing staged identity");
    removeItem(*staged_);
    staged_.reset();
}

bool PUPRollingIdentitySet::isEqual(const PUPRollingIdentitySet& other) const {
    return std::strcmp(className(), other.className()) == 0 && active_ == other.active_ && staged_ == other.staged_;
}

std::size_t PUPRollingIdentitySet::hash() const { return hashData(active_) ^ (hashData(staged_) << 1); }
