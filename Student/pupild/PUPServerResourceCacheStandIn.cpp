// Until downloads with the student's client identity exist, the cache has no
// credential, and says so for every URL.
#include "PUPServerResourceCache.h"

#include "OrvelleKit/OVKError.h"

const std::shared_ptr<PUPServerResourceCache>& PUPServerResourceCache::sharedCache() {
    static const auto cache = std::make_shared<PUPServerResourceCache>();
    return cache;
}

void PUPServerResourceCache::fetchResourceFromURL(
    const std::string&, std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion) {
    completion(std::nullopt, OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoClientCredential));
}
