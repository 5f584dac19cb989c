#include "PUPInterfaceOrientationProvider_Vorn.h"

#include "OrvelleKit/OVKConstants.h"

PUPInterfaceOrientationProvider_Vorn::~PUPInterfaceOrientationProvider_Vorn() { endUpdating(); }

std::string PUPInterfaceOrientationProvider_Vorn::key() const { return OVKDeviceInterfaceOrientationKey; }

void PUPInterfaceOrientationProvider_Vorn::beginUpdating() {
    if (monitoring_) return;
    monitoring_ = true;
    monitor_ = OVKInterfaceOrientationMonitor::make();
    static int context;
    token_ = monitor_->interfaceOrientation.addObserver(&context, vorn::ObservingOptions::Initial, [this](const auto&) {
        if (monitor_) updateOrientation(monitor_->interfaceOrientation.get());
    });
}

void PUPInterfaceOrientationProvider_Vorn::endUpdating() {
    if (!monitoring_) return;
    monitoring_ = false;
    monitor_->interfaceOrientation.removeObserver(token_);
    monitor_.reset();
    updateOrientation(0);
}

void PUPInterfaceOrientationProvider_Vorn::updateOrientation(std::uint64_t orientation) {
    std::uint64_t next = monitoring_ ? orientation : 0;
    if (next == interfaceOrientation_) return;
    interfaceOrientation_ = next;
    setValue(std::int64_t(next));
}
