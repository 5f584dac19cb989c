#include "PUPDisplayMonitor_Vorn.h"

#include "PUPDisplaysPropertyProvider_Vorn.h"
#include "PUPInterfaceOrientationProvider_Vorn.h"
#include "PUPStaticPropertyProvider.h"

#include "Foundation/Assert.h"
#include "OrvelleKit/OVKConstants.h"

namespace {
const OVKDeviceDisplay& firstDisplay(const std::shared_ptr<PUPDevicePropertyProviding>& provider) {
    auto displays = std::dynamic_pointer_cast<PUPDisplaysPropertyProvider_Vorn>(provider);
    VORN_ASSERT(displays && !displays->displays().empty(), "expected %@, got %@", "PUPDisplaysPropertyProvider_Vorn",
                provider ? provider->key() : std::string("(null)"));
    return displays->displays().front();
}
}  // namespace

PUPDisplayMonitor_Vorn::PUPDisplayMonitor_Vorn()
    : displaysProvider_(std::make_shared<PUPDisplaysPropertyProvider_Vorn>(std::make_shared<PUPInterfaceOrientationProvider_Vorn>())) {}

std::shared_ptr<PUPDevicePropertyProviding> PUPDisplayMonitor_Vorn::interfaceOrientationProvider() const {
    return std::make_shared<PUPInterfaceOrientationProvider_Vorn>();
}

std::shared_ptr<PUPDevicePropertyProviding> PUPDisplayMonitor_Vorn::displayWidthProvider() const {
    return std::make_shared<PUPStaticPropertyProvider>(OVKDeviceDisplayWidthKey, firstDisplay(displaysProvider_).frameWidth());
}

std::shared_ptr<PUPDevicePropertyProviding> PUPDisplayMonitor_Vorn::displayHeightProvider() const {
    return std::make_shared<PUPStaticPropertyProvider>(OVKDeviceDisplayHeightKey, firstDisplay(displaysProvider_).frameHeight());
}

std::shared_ptr<PUPDevicePropertyProviding> PUPDisplayMonitor_Vorn::displayScaleFactorProvider() const {
    return std::make_shared<PUPStaticPropertyProvider>(OVKDeviceDisplayBackingScaleFactorKey, firstDisplay(displaysProvider_).scaleFactor());
}
