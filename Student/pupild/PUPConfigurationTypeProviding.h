// Something that knows the daemon's configuration type (0 none, bit 0 managed,
// bit 1 ad hoc, bit 2 school roster) and tells when it changes.
//
//   auto token = provider->configurationType().addObserver(&context, vorn::ObservingOptions::None, callback);
#pragma once

#include "Foundation/Observable.h"

#include <cstdint>

class PUPConfigurationTypeProviding {
public:
    virtual ~PUPConfigurationTypeProviding() = default;
    virtual vorn::Observable<std::uint64_t>& configurationType() = 0;
};
