// Whether the class settings pane is to be shown, as an observable value.
//
//   auto token = provider->settingsUIVisible().addObserver(&context, vorn::ObservingOptions::New, callback);
//
// Main thread only.
#pragma once

#include "Foundation/Observable.h"

class OVKSettingsUIVisibilityProvider {
public:
    virtual ~OVKSettingsUIVisibilityProvider() = default;
    virtual vorn::Observable<bool>& settingsUIVisible() = 0;
};
