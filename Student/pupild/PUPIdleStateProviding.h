// Whether the device is idle. Main thread.
#pragma once

#include "Foundation/Observable.h"

class PUPIdleStateProviding {
public:
    virtual ~PUPIdleStateProviding() = default;
    virtual vorn::Observable<bool>& idle() = 0;
};
