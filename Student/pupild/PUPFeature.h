// One permissionable feature of a course (or of the device, without a
// record): restricted by the managed configuration, forced on by a managed
// setting or by a school-roster course on a supervised device, else the value
// stored in the feature data store.
//
//   auto feature = std::make_shared<PUPFeature>(KWFeatureOrvelleOpenURLAllowed, record);
//   std::optional<vorn::Error> error;
//   auto permission = feature->permissionWithError(error);   // OrvelleKit 108 restricted, 110 not allowed
//   if (feature->isModifiable()) feature->setPermission(3);
//
// Reads use the course's scoped value and fall back to the unscoped one;
// writes are scoped for managed courses only. Takes no lock; safe from the
// main thread and the manager's update queue as far as the data store is.
#pragma once

#include "OrvelleKit/OVKError.h"

#include "PUPControlGroupEnrollmentRecord.h"
#include "PUPFeatureProtocol.h"

#include "OrvelleKit/OVKFeatureDataStoreProtocol.h"

#include <memory>

class PUPCloudConfiguration;


class PUPFeature : public PUPFeatureProtocol {
public:
    explicit PUPFeature(std::string OVKFeature);
    PUPFeature(std::string OVKFeature, std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord);
    PUPFeature(std::string OVKFeature, std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
               std::optional<std::string> forceKey);
    // No data store: the shared one. No cloud configuration: the shared one.
    PUPFeature(std::string OVKFeature, std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord,
               std::optional<std::string> forceKey, std::shared_ptr<OVKFeatureDataStoreProtocol> dataStore,
               PUPCloudConfiguration* cloudConfiguration = nullptr);

    const std::shared_ptr<PUPControlGroupEnrollmentRecord>& enrollmentRecord() const { return enrollmentRecord_; }
    const std::string& OVKFeature() const override { return OVKFeature_; }
    void setOVKFeature(std::string feature) { OVKFeature_ = std::move(feature); }
    OVKFeatureDataStoreProtocol& dataStore() const;
    const std::optional<std::string>& forceKey() const { return forceKey_; }

    std::uint64_t permissionWithError(std::optional<vorn::Error>& error) const override;
    std::uint64_t permission() const override;
    void setPermission(std::uint64_t permission) override;
    bool isModifiable() const override;
    bool isRestricted() const override;
    bool isForced() const;
    bool isForcedByRSV() const;
    bool isForcedByRestriction() const;

    std::uint64_t permissionForConfigurationUUID(const std::optional<std::string>& configurationUUID) const;
    // Whether a yes or no is stored where a read of this course's permission looks.
    bool hasStoredPermission() const;
    void setPermission(std::uint64_t permission, const std::optional<std::string>& configurationUUID);
    static std::uint64_t featurePermissionFromFeatureBoolType(std::int64_t boolType, bool ask);

    bool isEqualToFeature(const PUPFeature& other) const;
    std::string description() const;

private:
    std::shared_ptr<PUPControlGroupEnrollmentRecord> enrollmentRecord_;
    std::string OVKFeature_;
    std::shared_ptr<OVKFeatureDataStoreProtocol> dataStore_;
    std::optional<std::string> forceKey_;
    PUPCloudConfiguration* cloudConfiguration_;
};
