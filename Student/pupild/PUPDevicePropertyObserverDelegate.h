// Told of every change of a device property (course: none for device-wide
// keys) and of per-course user properties.
#pragma once

#include "Foundation/Value.h"

#include <optional>
#include <string>

class PUPDevicePropertyObserver;

class PUPDevicePropertyObserverDelegate {
public:
    virtual ~PUPDevicePropertyObserverDelegate() = default;
    virtual void devicePropertyObserver(PUPDevicePropertyObserver& observer, const std::string& key, const vorn::Value& value,
                                        const std::optional<std::string>& course) = 0;
};
