// A provider of a fixed value under a given key; setValue() still replaces
// it, for values that another object feeds.
//
//   auto platform = std::make_shared<PUPStaticPropertyProvider>(OVKDevicePlatformKey, vorn::Value(1));
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPStaticPropertyProvider : public PUPDevicePropertyProvider {
public:
    PUPStaticPropertyProvider(std::string key, vorn::Value value)
        : PUPDevicePropertyProvider(std::move(value)), key_(std::move(key)) {}
    std::string key() const override { return key_; }

private:
    std::string key_;
};
