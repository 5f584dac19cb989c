// Dates counted from system uptime, with the boot's identifier as session token.
#pragma once

#include "PUPDateProviderProtocol.h"

class PUPMonotonicDateProvider : public PUPDateProviderProtocol {
public:
    vorn::Date currentDate() const override;
    vorn::Date distantPast() const override;
    vorn::Date distantFuture() const override;
    std::string sessionToken() const override;
};
