// The output volume; a change of at most 2^-52 (compared in single precision)
// is no change.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPVolumePropertyProvider : public PUPDevicePropertyProvider {
public:
    static constexpr double kEpsilon = 2.220446049250313e-16;
    PUPVolumePropertyProvider() : PUPDevicePropertyProvider(vorn::Value(0.0)) {}
    std::string key() const override;
    float volume() const;
    void setVolume(float volume);
};
