// An object whose properties can be observed by key path (the device, the
// lock-screen monitor, ...). `initial` asks for one call at registration.
// Change calls may come on any thread.
#pragma once

#include "Foundation/Observable.h"

#include <functional>
#include <string>

class PUPKeyValueObservable {
public:
    virtual ~PUPKeyValueObservable() = default;
    virtual vorn::ObservationToken addObserverForKeyPath(const std::string& keyPath, bool initial,
                                                         std::function<void()> didChange) = 0;
    virtual void removeObserverForKeyPath(const std::string& keyPath, vorn::ObservationToken token) = 0;
};
