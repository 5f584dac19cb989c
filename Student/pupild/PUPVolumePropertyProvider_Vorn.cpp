#include "PUPVolumePropertyProvider_Vorn.h"

void PUPVolumePropertyProvider_Vorn::beginUpdating() {
    volumeController_ = vorn::DSVolumeController::make();
    volumeController_->setDelegate(std::weak_ptr<vorn::DSVolumeControllerDelegate>(
        std::shared_ptr<vorn::DSVolumeControllerDelegate>(shared_from_this(), this)));
    // Read at once: the value would otherwise stay at the last stored volume until the first change.
    setVolume(volumeController_->volumeValue());
}

void PUPVolumePropertyProvider_Vorn::endUpdating() { volumeController_.reset(); }

void PUPVolumePropertyProvider_Vorn::volumeControllerVolumeValueDidChange(vorn::DSVolumeController&, float volume) {
    setVolume(volume);
}
