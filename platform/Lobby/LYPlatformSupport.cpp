#include "Lobby/LYPlatformSupport.h"

#include "Foundation/UserDefaults.h"

bool LYPlatformSupport::isInternalBuild() {
    auto defaults = vorn::UserDefaults::makeForSystem(LYPlatformSupportDefaultsDomain);
    if (!defaults) return false;
    auto value = (*defaults)->objectForKey(LYInternalBuildDefaultsKey);
    return value && value->asBool() && *value->asBool();
}
