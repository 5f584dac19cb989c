#include "PUPApplicationProxyAdditions.h"

#include <algorithm>

bool PUPApplicationProxyAdditions::isKnownApplicationType(const vorn::DSApplicationProxy& proxy) {
    return proxy.applicationType() == "System" || proxy.applicationType() == "User";
}

bool PUPApplicationProxyAdditions::isHidden(const vorn::DSApplicationProxy& proxy) {
    const auto& tags = proxy.appTags();
    return std::find(tags.begin(), tags.end(), "hidden") != tags.end();
}

bool PUPApplicationProxyAdditions::isUserFacing(const vorn::DSApplicationProxy& proxy) {
    return isKnownApplicationType(proxy) && !isHidden(proxy);
}
