// Something that answers the current internet date, or an error.
#pragma once

#include "Foundation/Date.h"
#include "Foundation/Error.h"

#include <functional>

class OVKInternetDateFetching {
public:
    using Completion = std::function<void(vorn::Expected<vorn::Date>)>;
    virtual ~OVKInternetDateFetching() = default;
    // The completion runs later on the main run loop, never inline.
    virtual void fetchInternetDateWithCompletion(Completion completion) = 0;
};
