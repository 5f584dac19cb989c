// Where the application operations get one application's description.
#pragma once

#include "OrvelleKit/OVKScreenshotService.h"

#include <functional>
#include <optional>

class PUPApplicationProviding {
public:
    using Completion = std::function<void(std::optional<OVKApplication>, std::optional<vorn::Error>)>;
    virtual ~PUPApplicationProviding() = default;
    // The completion comes on the main thread, once.
    virtual void fetchApplicationWithDescriptor(const OVKApplicationDescriptor& descriptor, Completion completion) = 0;
};
