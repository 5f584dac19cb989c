#include "OrvelleKit/OVKError.h"

#include "OrvelleKit/OVKConstants.h"

vorn::Error OVKErrorWithCodeAndUserInfo(std::int64_t code, vorn::Dictionary userInfo) {
    return vorn::Error(OVKErrorDomain, code, std::move(userInfo));
}

vorn::Error RKMErrorWithCodeAndUserInfo(std::int64_t code, vorn::Dictionary userInfo) {
    return vorn::Error(RKMErrorDomain, code, std::move(userInfo));
}

vorn::Error OVKInvalidParameterError(const std::string& keyPath) {
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidParameter, {{kOVKInvalidParameterErrorKey, keyPath}});
}
