// Dates from the system clock (wall time); its session token never changes.
#pragma once

#include "PUPDateProviderProtocol.h"

class PUPSystemClockDateProvider : public PUPDateProviderProtocol {
public:
    vorn::Date currentDate() const override;
    vorn::Date distantPast() const override;
    vorn::Date distantFuture() const override;
    std::string sessionToken() const override;
};
