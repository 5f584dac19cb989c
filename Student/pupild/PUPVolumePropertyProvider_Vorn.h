// The output volume of the media player's volume controller: a new controller
// on every begin, read at once (so the value is current from the start) and
// followed through its delegate callback; dropped at the end.
#pragma once

#include "PUPVolumePropertyProvider.h"

#include "DeviceServices/DSVolumeController.h"

#include <memory>

class PUPVolumePropertyProvider_Vorn : public PUPVolumePropertyProvider, public vorn::DSVolumeControllerDelegate {
public:
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    void volumeControllerVolumeValueDidChange(vorn::DSVolumeController& controller, float volume) override;
    const std::shared_ptr<vorn::DSVolumeController>& volumeController() const { return volumeController_; }

private:
    std::shared_ptr<vorn::DSVolumeController> volumeController_;
};
