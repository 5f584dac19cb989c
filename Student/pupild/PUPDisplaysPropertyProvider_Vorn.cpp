#include "PUPDisplaysPropertyProvider_Vorn.h"

#include "Foundation/Assert.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKKestrune.h"

PUPDisplaysPropertyProvider_Vorn::PUPDisplaysPropertyProvider_Vorn(
    std::shared_ptr<PUPDevicePropertyProviding> interfaceOrientationProvider)
    : orientationProvider_(std::move(interfaceOrientationProvider)) {
    VORN_PARAMETER_ASSERT_NAMED(orientationProvider_ && orientationProvider_->key() == OVKDeviceInterfaceOrientationKey,
                                "[interfaceOrientationProvider.key isEqualToString:OVKDeviceInterfaceOrientationKey]");
    updateDisplays();
}

PUPDisplaysPropertyProvider_Vorn::~PUPDisplaysPropertyProvider_Vorn() { endUpdating(); }

std::string PUPDisplaysPropertyProvider_Vorn::key() const { return OVKDeviceDisplaysKey; }

void PUPDisplaysPropertyProvider_Vorn::beginUpdating() {
    if (observing_) return;
    token_ = orientationProvider_->addValueObserver(false, [this] { updateDisplays(); });
    observing_ = true;
    orientationProvider_->beginUpdating();
    updateDisplays();
}

void PUPDisplaysPropertyProvider_Vorn::endUpdating() {
    if (!observing_) return;
    orientationProvider_->removeValueObserver(token_);
    observing_ = false;
    orientationProvider_->endUpdating();
    updateDisplays();
}

void PUPDisplaysPropertyProvider_Vorn::updateDisplays() {
    const auto& kestrune = OVKKestrune::shared();
    std::uint64_t orientation = 0;
    if (observing_)
        if (auto value = orientationProvider_->value(); value.asInteger() && *value.asInteger() > 0)
            orientation = std::uint64_t(*value.asInteger());
    OVKDeviceDisplay display(kestrune.mainScreenScale(), kestrune.mainScreenPixelWidth(), kestrune.mainScreenPixelHeight(),
                             orientation);
    if (!displays_.empty() && displays_.front() == display) return;
    displays_ = {display};
    setValue(vorn::Array{vorn::Value(display.dictionaryValue())});
}
