#include "PUPMutePropertyProvider.h"

#include "PUPVolumePropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

#include <cmath>

std::string PUPMutePropertyProvider::key() const { return OVKDeviceMutedKey; }

bool PUPMutePropertyProvider::isMuted() const {
    auto v = value();
    return v.asBool() && *v.asBool();
}

void PUPMutePropertyProvider::setMuted(bool muted) {
    if (muted != isMuted()) setValue(muted);
}

void PUPMutePropertyProvider::updateMuteForVolume(float volume) {
    setMuted(std::fabs(volume) <= float(PUPVolumePropertyProvider::kEpsilon));
}
