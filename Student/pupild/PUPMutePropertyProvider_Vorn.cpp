#include "PUPMutePropertyProvider_Vorn.h"

void PUPMutePropertyProvider_Vorn::beginUpdating() {
    volumeController_ = vorn::DSVolumeController::make();
    volumeController_->setDelegate(std::weak_ptr<vorn::DSVolumeControllerDelegate>(
        std::shared_ptr<vorn::DSVolumeControllerDelegate>(shared_from_this(), this)));
    updateMuteForVolume(volumeController_->volumeValue());
}

void PUPMutePropertyProvider_Vorn::endUpdating() { volumeController_.reset(); }

void PUPMutePropertyProvider_Vorn::volumeControllerVolumeValueDidChange(vorn::DSVolumeController&, float volume) {
    updateMuteForVolume(volume);
}
