// The answer to a device-property fetch: every requested key is either in
// valuesByPropertyKey (null for a property without value) or in
// errorsByPropertyKey (an error in dictionary form, vorn::Error::toDictionary).
#pragma once

#include "OrvelleKit/OVKResultObject.h"

class RKMFetchDevicePropertiesResultObject final : public OVKResultObject {
public:
    OVK_CODING_FIELDS(RKMFetchDevicePropertiesResultObject,
        (vorn::Dictionary, valuesByPropertyKey, setValuesByPropertyKey),
        (vorn::Dictionary, errorsByPropertyKey, setErrorsByPropertyKey))

    static std::shared_ptr<RKMFetchDevicePropertiesResultObject> make(vorn::Dictionary values, vorn::Dictionary errors) {
        auto result = std::make_shared<RKMFetchDevicePropertiesResultObject>();
        result->setValuesByPropertyKey(std::move(values));
        result->setErrorsByPropertyKey(std::move(errors));
        return result;
    }
};
OVK_REGISTER_RESULT(RKMFetchDevicePropertiesResultObject)
