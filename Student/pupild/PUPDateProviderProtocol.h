// A source of dates: the daemon's counts system uptime and names the boot in
// its session token, so its dates compare only under equal tokens.
#pragma once

#include "Foundation/Date.h"

#include <string>

class PUPDateProviderProtocol {
public:
    virtual ~PUPDateProviderProtocol() = default;
    virtual vorn::Date currentDate() const = 0;
    virtual vorn::Date distantPast() const = 0;
    virtual vorn::Date distantFuture() const = 0;
    virtual std::string sessionToken() const = 0;
};
