// The screen-observation permission of a course: restricted by the device's
// screen-observation restriction; forced (allowed, no question) by the
// course's "unprompted observation" setting, the managed flag, or a
// school-roster course on a supervised device; else the stored permission.
// A managed course's student may change it only when the profile allows it
// (kOVKEDUScreenObservationPermissionModificationAllowedKey).
//
//   auto feature = std::make_shared<PUPScreenObserveFeature>(record, configurationManager);
//   std::optional<vorn::Error> error;
//   auto permission = feature->permissionWithError(error);   // 0 + OrvelleKit 108 when restricted
//
// Made per request; holds no state beyond its two features.
#pragma once

#include "PUPFeature.h"
#include "PUPFeatureProtocol.h"

#include <memory>

class PUPConfigurationManager;

class PUPScreenObserveFeature : public PUPFeatureProtocol {
public:
    PUPScreenObserveFeature(std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
                            std::shared_ptr<PUPConfigurationManager> configurationManager);

    const std::shared_ptr<PUPControlGroupEnrollmentRecord>& enrollmentRecord() const;
    const std::shared_ptr<PUPConfigurationManager>& configurationManager() const { return configurationManager_; }
    const std::string& OVKFeature() const override { return mFeatureScreenObserveAllowed.OVKFeature(); }

    bool isRestricted() const override;
    bool isModifiable() const override;
    std::uint64_t permissionWithError(std::optional<vorn::Error>& error) const override;
    std::uint64_t permission() const override;
    void setPermission(std::uint64_t permission) override;
    bool isForced() const;
    bool isForcedByRestriction() const;
    bool isForcedByRSV() const;
    bool EDUProfileAllowsScreenObservationPermissionModification() const;

private:
    std::shared_ptr<PUPConfigurationManager> configurationManager_;
    PUPFeature mFeatureScreenObserveAllowed;
    PUPFeature mFeatureUnpromptedRemoteScreenObservationForced;
};
