// What the device needs of a property provider: its key, its current value
// (possibly null) and observation of that value. A live provider implements
// beginUpdating and endUpdating (its value follows the device while updating);
// a static one implements neither (its value is fixed, or fed by another object).
#pragma once

#include "Foundation/Observable.h"
#include "Foundation/Value.h"

#include <functional>
#include <string>

class PUPDevicePropertyProviding {
public:
    virtual ~PUPDevicePropertyProviding() = default;
    virtual std::string key() const = 0;
    virtual vorn::Value value() const = 0;

    virtual bool implementsUpdating() const { return false; }
    virtual void beginUpdating() {}
    virtual void endUpdating() {}

    // didChange runs after every real change of value() (and once at once with `initial`).
    virtual vorn::ObservationToken addValueObserver(bool initial, std::function<void()> didChange) = 0;
    virtual void removeValueObserver(vorn::ObservationToken token) = 0;
};
