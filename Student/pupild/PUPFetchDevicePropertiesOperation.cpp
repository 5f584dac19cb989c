#include "PUPFetchDevicePropertiesOperation.h"

#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPDevicePropertyObservationToken.h"
#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKKeychain.h"
#include "OrvelleKit/OVKKeychainProvider.h"
#include "OrvelleKit/RKMFetchDevicePropertiesRequest.h"
#include "OrvelleKit/RKMFetchDevicePropertiesResultObject.h"
#include "Quendle/QNDError.h"

#include <algorithm>

PUP_REGISTER_TASK_OPERATION(PUPFetchDevicePropertiesOperation)

namespace {
const vorn::Logger& operationLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "Operation");
    return log;
}
}  // namespace

bool PUPFetchDevicePropertiesOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                        std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    auto fetch = std::dynamic_pointer_cast<RKMFetchDevicePropertiesRequest>(request);
    if (!fetch) {
        error = QNDInvalidParameterError("request");
        return false;
    }
    // Absent, or not an array of strings (the field then decodes as absent).
    if (!fetch->propertyKeys()) {
        error = QNDInvalidParameterError("request.propertyKeys");
        return false;
    }
    return true;
}

const std::vector<std::string>& PUPFetchDevicePropertiesOperation::userPropertyKeys() {
    static const std::vector<std::string> keys = {
        OVKDeviceUserIdentifierKey,          OVKDeviceUserDisplayNameKey,
        OVKDeviceUserGivenNameKey,           OVKDeviceUserFamilyNameKey,
        OVKDeviceUserImageURLKey,            OVKDeviceUserRequestingUnenrollmentKey,
        OVKDeviceStagedAdHocIdentityFingerprintKey, OVKDeviceTrustedAnchorCertificateFingerprintsKey,
        OVKDeviceUserPhoneticGivenNameKey,   OVKDeviceUserPhoneticFamilyNameKey,
        OVKDeviceStudentImageIdentifierKey,  OVKDeviceInstructorImageIdentifierKey,
    };
    return keys;
}

PUPFetchDevicePropertiesOperation::FingerprintCache& PUPFetchDevicePropertiesOperation::fingerprintsByPersistentIDCache() {
    static FingerprintCache cache;
    return cache;
}

void PUPFetchDevicePropertiesOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    auto fetch = std::static_pointer_cast<RKMFetchDevicePropertiesRequest>(request);
    const auto keys = fetch->propertyKeys().value_or(std::vector<std::string>{});
    // Holds the device observing while it reads, so the values are not idle 0s and nones.
    auto reading = PUPDevicePropertyObservationToken::make("fetch " + operationDescription(), true);
    const auto& device = PUPDevice::currentDevice();
    vorn::Dictionary values, errors;
    auto invalid = QNDInvalidParameterError("propertyName").toDictionary();
    for (const auto& key : keys) errors.set(key, invalid);
    const auto& user = userPropertyKeys();
    for (const auto& key : keys) {
        vorn::Value value;
        if (std::find(user.begin(), user.end(), key) != user.end()) {
            value = valueForUserPropertyKey(key);
        } else if (PUPDevice::isUnreportedPropertyKey(key)) {
            value = vorn::Value();
        } else if (auto provider = device->providersByKey().find(key); provider != device->providersByKey().end()) {
            // From the provider itself: a computed value (free space) is current at the read.
            value = provider->second->value();
        } else {
            auto read = device->checkedValueForKeyPath(key);
            if (!read) {
                operationLog().info("%{public}@: %{public}@: %{public}@: %{public}@", operationDescription(),
                                    operationDescription(), key, read.error().description());
                continue;
            }
            value = *read;
        }
        errors.erase(key);
        values.set(key, std::move(value));
    }
    endOperationWithResultObject(RKMFetchDevicePropertiesResultObject::make(std::move(values), std::move(errors)));
}

vorn::Value PUPFetchDevicePropertiesOperation::valueForUserPropertyKey(const std::string& key) const {
    const auto& record = context()->enrollmentRecord();
    auto text = [](const std::string& s) { return s.empty() ? vorn::Value() : vorn::Value(s); };
    if (key == OVKDeviceInstructorImageIdentifierKey) {
        const auto& instructor = context()->instructor();
        return instructor ? text(instructor->imageIdentifier()) : vorn::Value();
    }
    if (!record) return vorn::Value();
    if (key == OVKDeviceUserRequestingUnenrollmentKey) return record->isRequestingUnenroll();
    if (key == OVKDeviceStagedAdHocIdentityFingerprintKey) return stagedIdentityFingerprint();
    if (key == OVKDeviceTrustedAnchorCertificateFingerprintsKey) {
        vorn::Array fingerprints;
        if (const auto& manager = context()->configurationManager())
            for (const auto& certificate : manager->trustedAnchorCertificatesForGroupIdentifier(record->groupIdentifier()))
                if (certificate) fingerprints.emplace_back(certificate->fingerprint());
        return fingerprints;
    }
    const auto& student = record->groupUser();
    if (key == OVKDeviceUserIdentifierKey) {
        if (student && !student->userIdentifier().empty()) return student->userIdentifier();
        if (const auto& manager = context()->configurationManager())
            if (auto adHoc = manager->adHocUserIdentifierForCourseWithIdentifier(record->groupIdentifier())) return *adHoc;
        return vorn::Value();
    }
    if (!student) return vorn::Value();
    if (key == OVKDeviceUserDisplayNameKey) return text(student->displayName());
    if (key == OVKDeviceUserGivenNameKey) return text(student->givenName());
    if (key == OVKDeviceUserFamilyNameKey) return text(student->familyName());
    if (key == OVKDeviceUserImageURLKey) return text(student->imageURL());
    if (key == OVKDeviceUserPhoneticGivenNameKey) return text(student->phoneticGivenName());
    if (key == OVKDeviceUserPhoneticFamilyNameKey) return text(student->phoneticFamilyName());
    if (key == OVKDeviceStudentImageIdentifierKey) return text(student->imageIdentifier());
    return vorn::Value();
}

vorn::Value PUPFetchDevicePropertiesOperation::stagedIdentityFingerprint() const {
    const auto& record = context()->enrollmentRecord();
    const auto& set = record ? record->rollingCourseIdentitySet() : nullptr;
    if (!set || !set->stagedIdentityPersistentID()) return vorn::Value();
    const auto& persistentID = *set->stagedIdentityPersistentID();
    auto cacheKey = ovk_hexString(persistentID);
    auto& cache = fingerprintsByPersistentIDCache();
    if (auto it = cache.entries.find(cacheKey); it != cache.entries.end()) {
        ++cache.hits;
        return it->second;
    }
    ++cache.misses;
    auto keychain = context()->keychain() ? context()->keychain() : OVKKeychainProvider::sharedProvider().keychain();
    auto identity = keychain ? keychain->identityWithPersistentID(persistentID) : nullptr;
    if (!identity || !identity->certificate()) return vorn::Value();
    if (cache.entries.size() >= FingerprintCache::kCapacity) cache.entries.clear();
    cache.entries[cacheKey] = identity->certificate()->fingerprint();
    return identity->certificate()->fingerprint();
}
