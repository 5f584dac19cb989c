// The active media route: the audio system's picked route restricted to the
// route-description keys, followed while observing (none without one).
#pragma once

#include "PUPDevicePropertyProvider.h"

#include "Foundation/NotificationCenter.h"

#include <optional>

class PUPActiveStrevaRouteProvider_Vorn : public PUPDevicePropertyProvider {
public:
    ~PUPActiveStrevaRouteProvider_Vorn() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    bool isObserving() const { return observing_; }
    const std::optional<vorn::Dictionary>& activeRouteDictionary() const { return activeRouteDictionary_; }
    void activeAudioRouteDidChange();

private:
    bool observing_ = false;
    std::optional<vorn::Dictionary> activeRouteDictionary_;
    vorn::NotificationCenter::ObserverToken token_;
};
