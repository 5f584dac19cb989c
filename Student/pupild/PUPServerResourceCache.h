// The one authenticated download cache of the daemon: resources of teachers'
// requests, user photos and the login window's photo downloads.
//
//   PUPServerResourceCache::sharedCache()->fetchResourceFromURL(url, [](auto data, auto error) { ... });
//
// Main thread.
#pragma once

#include "OrvelleKit/OVKError.h"

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>


class PUPServerResourceCache {
public:
    static const std::shared_ptr<PUPServerResourceCache>& sharedCache();
    virtual ~PUPServerResourceCache() = default;
    // The completion is called exactly once.
    virtual void fetchResourceFromURL(const std::string& url,
                                      std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> completion);
};
