// Whether the output is muted: a volume of at most 2^-52 is muted.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPMutePropertyProvider : public PUPDevicePropertyProvider {
public:
    PUPMutePropertyProvider() : PUPDevicePropertyProvider(vorn::Value(false)) {}
    std::string key() const override;
    bool isMuted() const;
    void setMuted(bool muted);
    void updateMuteForVolume(float volume);
};
