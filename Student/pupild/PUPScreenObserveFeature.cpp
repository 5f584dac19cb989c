#include "PUPScreenObserveFeature.h"

#include "PUPCloudConfiguration.h"
#include "PUPConfigurationManager.h"

#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "OrvelleKit/OVKFeatures.h"

namespace {
std::shared_ptr<OVKFeatureDataStoreProtocol> storeOf(const std::shared_ptr<PUPConfigurationManager>& manager) {
    return manager ? std::shared_ptr<OVKFeatureDataStoreProtocol>(manager, &manager->featureDataStore()) : nullptr;
}
PUPCloudConfiguration* cloudOf(const std::shared_ptr<PUPConfigurationManager>& manager) {
    return manager ? &manager->cloudConfiguration() : nullptr;
}
}  // namespace

// The allowed feature reads the course's stored choice (falling back to the
// device-wide one), so a permission the student or the managed defaults set
// for the course is the one asked under.
PUPScreenObserveFeature::PUPScreenObserveFeature(std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
                                                 std::shared_ptr<PUPConfigurationManager> configurationManager)
    : configurationManager_(std::move(configurationManager)),
      mFeatureScreenObserveAllowed(KWFeatureOrvelleScreenObservationAllowed, enrollmentRecord, std::nullopt,
                                   storeOf(configurationManager_), cloudOf(configurationManager_)),
      mFeatureUnpromptedRemoteScreenObservationForced(KWFeatureUnpromptedRemoteScreenObservationForced, std::move(enrollmentRecord),
                                                      KWFeatureUnpromptedRemoteScreenObservationForced, storeOf(configurationManager_),
                                                      cloudOf(configurationManager_)) {}

const std::shared_ptr<PUPControlGroupEnrollmentRecord>& PUPScreenObserveFeature::enrollmentRecord() const {
    return mFeatureUnpromptedRemoteScreenObservationForced.enrollmentRecord();
}

bool PUPScreenObserveFeature::isRestricted() const { return mFeatureScreenObserveAllowed.isRestricted(); }

// The forced feature's "permission" is the managed setting's effective yes (a
// stored permission of a setting name means nothing), or the managed flag.
bool PUPScreenObserveFeature::isForcedByRestriction() const {
    if (mFeatureUnpromptedRemoteScreenObservationForced.isForcedByRestriction()) return true;
    auto* store = dynamic_cast<OVKFeatureDataStore_Vorn*>(&mFeatureScreenObserveAllowed.dataStore());
    return store && store->isOrvelleUnpromptedScreenObservationForced();
}

bool PUPScreenObserveFeature::isForcedByRSV() const {
    if (!enrollmentRecord() || !enrollmentRecord()->isRSV()) return false;
    auto* cloud = cloudOf(configurationManager_);
    return (cloud ? *cloud : PUPCloudConfiguration::sharedConfiguration()).isSupervised();
}

bool PUPScreenObserveFeature::isForced() const { return isForcedByRestriction() || isForcedByRSV(); }

std::uint64_t PUPScreenObserveFeature::permissionWithError(std::optional<vorn::Error>& error) const {
    if (isRestricted()) {
        error = OVKErrorWithCodeAndUserInfo(OVKErrorCodeFeatureRestricted);
        return 0;
    }
    if (isForced()) return 1;
    return mFeatureScreenObserveAllowed.permissionWithError(error);
}

std::uint64_t PUPScreenObserveFeature::permission() const {
    std::optional<vorn::Error> ignored;
    return permissionWithError(ignored);
}

void PUPScreenObserveFeature::setPermission(std::uint64_t permission) { mFeatureScreenObserveAllowed.setPermission(permission); }

bool PUPScreenObserveFeature::EDUProfileAllowsScreenObservationPermissionModification() const {
    if (!configurationManager_) return false;
    auto managed = configurationManager_->effectiveManagedConfiguration();
    return managed && managed->boolValue(kOVKEDUScreenObservationPermissionModificationAllowedKey);
}

bool PUPScreenObserveFeature::isModifiable() const {
    if (isRestricted() || isForced()) return false;
    if (enrollmentRecord() && enrollmentRecord()->isManaged()) return EDUProfileAllowsScreenObservationPermissionModification();
    return true;
}
