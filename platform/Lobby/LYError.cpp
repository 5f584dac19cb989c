#include "Lobby/LYError.h"

vorn::Error LYError::errorWithCode(std::int64_t code) { return errorWithCode(code, {}); }

vorn::Error LYError::errorWithCode(std::int64_t code, vorn::Dictionary userInfo) {
    return vorn::Error(LYErrorDomain, code, std::move(userInfo));
}
