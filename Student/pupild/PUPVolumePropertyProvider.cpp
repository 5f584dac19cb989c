#include "PUPVolumePropertyProvider.h"

#include "OrvelleKit/OVKConstants.h"

#include <cmath>

std::string PUPVolumePropertyProvider::key() const { return OVKDeviceVolumeKey; }

float PUPVolumePropertyProvider::volume() const { return float(value().asReal() ? *value().asReal() : 0.0); }

void PUPVolumePropertyProvider::setVolume(float volume) {
    if (!(std::fabs(volume - this->volume()) > float(kEpsilon))) return;
    setValue(double(volume));
}
