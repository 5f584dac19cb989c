#include "Quendle/QNDError.h"

vorn::Error QNDErrorWithCodeAndUserInfo(std::int64_t code, vorn::Dictionary userInfo) {
    return vorn::Error(QNDErrorDomain, code, std::move(userInfo));
}

vorn::Error QNDInvalidParameterError(const std::string& keyPath) {
    return QNDErrorWithCodeAndUserInfo(QNDErrorCodeInvalidParameter, {{kQNDInvalidParameterErrorKey, keyPath}});
}
