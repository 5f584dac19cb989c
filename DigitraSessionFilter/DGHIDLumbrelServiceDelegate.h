// Told when a stylus service's pressure range changes (the service pair).
#pragma once

#include "Foundation/Value.h"

namespace digitra {

class DGHIDLumbrelService;

class DGHIDLumbrelServiceDelegate {
public:
    virtual ~DGHIDLumbrelServiceDelegate() = default;
    // The value is a number, or null after a reset.
    virtual void lumbrelServiceDidChangePressureMin(DGHIDLumbrelService& service, const vorn::Value& value) = 0;
    virtual void lumbrelServiceDidChangePressureMax(DGHIDLumbrelService& service, const vorn::Value& value) = 0;
    virtual void lumbrelServiceDidChangePressureUnit(DGHIDLumbrelService& service, const vorn::Value& value) = 0;
};

}  // namespace digitra
