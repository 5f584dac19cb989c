#include "PUPFeature.h"

#include "PUPCloudConfiguration.h"

#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"

#include <cstdio>

PUPFeature::PUPFeature(std::string OVKFeature) : PUPFeature(std::move(OVKFeature), nullptr) {}

PUPFeature::PUPFeature(std::string OVKFeature, std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord)
    : PUPFeature(std::move(OVKFeature), std::move(enrollmentRecord), std::nullopt) {}

PUPFeature::PUPFeature(std::string OVKFeature, std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
                       std::optional<std::string> forceKey)
    : PUPFeature(std::move(OVKFeature), std::move(enrollmentRecord), std::move(forceKey), nullptr) {}

PUPFeature::PUPFeature(std::string OVKFeature, std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
                       std::optional<std::string> forceKey, std::shared_ptr<OVKFeatureDataStoreProtocol> dataStore,
                       PUPCloudConfiguration* cloudConfiguration)
    : enrollmentRecord_(std::move(enrollmentRecord)),
      OVKFeature_(std::move(OVKFeature)),
      dataStore_(std::move(dataStore)),
      forceKey_(std::move(forceKey)),
      cloudConfiguration_(cloudConfiguration) {}

OVKFeatureDataStoreProtocol& PUPFeature::dataStore() const {
    return dataStore_ ? *dataStore_ : OVKFeatureDataStore_Vorn::sharedDataStore();
}

std::uint64_t PUPFeature::permissionWithError(std::optional<vorn::Error>& error) const {
    if (isRestricted()) {
        error = OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureRestricted);
        return 0;
    }
    if (isForced()) return 1;
    std::optional<std::string> scope;
    if (enrollmentRecord_) scope = enrollmentRecord_->groupIdentifier().stringValue();
    const std::uint64_t value = permissionForConfigurationUUID(scope);
    if (!(value & 1)) {
        error = OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureNotAllowed);
        return 0;
    }
    return value;
}

std::uint64_t PUPFeature::permission() const {
    std::optional<vorn::Error> ignored;
    return permissionWithError(ignored);
}

bool PUPFeature::isRestricted() const { return dataStore().boolRestrictionForFeature(OVKFeature_) != 0; }

bool PUPFeature::isForced() const { return isForcedByRestriction() || isForcedByRSV(); }

bool PUPFeature::isForcedByRestriction() const {
    return forceKey_ && dataStore().effectiveBoolValueForSetting(*forceKey_, nullptr) == OVKFeatureBoolTypeYes;
}

bool PUPFeature::isForcedByRSV() const {
    if (!enrollmentRecord_ || enrollmentRecord_->type() != PUPControlGroupEnrollmentRecord::SchoolRoster) return false;
    auto& cloud = cloudConfiguration_ ? *cloudConfiguration_ : PUPCloudConfiguration::sharedConfiguration();
    return cloud.isSupervised();
}

bool PUPFeature::isModifiable() const {
    return !isRestricted() && !isForced() && !(enrollmentRecord_ && enrollmentRecord_->isManaged());
}

std::uint64_t PUPFeature::permissionForConfigurationUUID(const std::optional<std::string>& configurationUUID) const {
    bool ask = false;
    const std::int64_t type = dataStore().effectiveValueForSetting(OVKFeature_, configurationUUID, &ask);
    return featurePermissionFromFeatureBoolType(type, ask);
}

bool PUPFeature::hasStoredPermission() const {
    std::optional<std::string> scope;
    if (enrollmentRecord_) scope = enrollmentRecord_->groupIdentifier().stringValue();
    const std::int64_t type = dataStore().effectiveValueForSetting(OVKFeature_, scope, nullptr);
    return type == OVKFeatureBoolTypeYes || type == OVKFeatureBoolTypeNo;
}

std::uint64_t PUPFeature::featurePermissionFromFeatureBoolType(std::int64_t boolType, bool ask) {
    if (boolType == OVKFeatureBoolTypeNo) return 0;
    if (boolType == OVKFeatureBoolTypeYes) return ask ? 3 : 1;
    return 3;
}

void PUPFeature::setPermission(std::uint64_t permission) {
    std::optional<std::string> scope;
    if (enrollmentRecord_ && enrollmentRecord_->isManaged()) scope = enrollmentRecord_->groupIdentifier().stringValue();
    setPermission(permission, scope);
}

void PUPFeature::setPermission(std::uint64_t permission, const std::optional<std::string>& configurationUUID) {
    dataStore().setBoolValue((permission & 1) != 0, (permission & 2) != 0, OVKFeature_, configurationUUID);
}

bool PUPFeature::isEqualToFeature(const PUPFeature& other) const {
    const bool sameRecord = enrollmentRecord_ == other.enrollmentRecord_ ||
                            (enrollmentRecord_ && other.enrollmentRecord_ &&
                             enrollmentRecord_->groupIdentifier() == other.enrollmentRecord_->groupIdentifier() &&
                             enrollmentRecord_->type() == other.enrollmentRecord_->type());
    return OVKFeature_ == other.OVKFeature_ && sameRecord && forceKey_ == other.forceKey_;
}

std::string PUPFeature::description() const {
    const std::uint64_t value = permission();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(this));
    return "<PUPFeature: " + std::string(buffer) + " { feature = " + OVKFeature_ + ", permission = " +
           std::to_string(value) + " (allowed = " + ((value & 1) ? "YES" : "NO") + ", ask = " + ((value & 2) ? "YES" : "NO") +
           ") }>";
}
