// Mute from the media player's volume controller: a new controller on every
// begin, read at once and followed through its delegate; dropped at the end.
#pragma once

#include "PUPMutePropertyProvider.h"

#include "DeviceServices/DSVolumeController.h"

#include <memory>

class PUPMutePropertyProvider_Vorn : public PUPMutePropertyProvider, public vorn::DSVolumeControllerDelegate {
public:
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    void volumeControllerVolumeValueDidChange(vorn::DSVolumeController& controller, float volume) override;

private:
    std::shared_ptr<vorn::DSVolumeController> volumeController_;
};
