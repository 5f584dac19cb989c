// Whether the settings application is active. Main thread.
#pragma once

#include "Foundation/Observable.h"

class PUPSettingsAppStateProviding {
public:
    virtual ~PUPSettingsAppStateProviding() = default;
    virtual vorn::Observable<bool>& settingsAppActive() = 0;
};
