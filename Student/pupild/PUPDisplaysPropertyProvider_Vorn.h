// The device's displays: one OVKDeviceDisplay from the main screen's scale and
// pixel size and, while observing, the orientation of its own
// interface-orientation provider (0 otherwise). Recomputed at creation, at
// begin and end, and on every orientation change; stored only when different.
#pragma once

#include "PUPDevicePropertyProvider.h"

#include "OrvelleKit/OVKDeviceDisplay.h"

#include <memory>
#include <vector>

class PUPDisplaysPropertyProvider_Vorn : public PUPDevicePropertyProvider {
public:
    explicit PUPDisplaysPropertyProvider_Vorn(std::shared_ptr<PUPDevicePropertyProviding> interfaceOrientationProvider);
    ~PUPDisplaysPropertyProvider_Vorn() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    const std::vector<OVKDeviceDisplay>& displays() const { return displays_; }
    void updateDisplays();

private:
    bool observing_ = false;
    std::shared_ptr<PUPDevicePropertyProviding> orientationProvider_;
    std::vector<OVKDeviceDisplay> displays_;
    vorn::ObservationToken token_;
};
