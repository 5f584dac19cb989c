// Whether the screen is on (1) or blanked or unknown (0), from the state of
// "com.quorvin.deckhall.hasBlankedScreen" while registered (main queue). A
// failed registration forces 0; the value keeps its last state after the end.
#pragma once

#include "PUPDevicePropertyProvider.h"

#include <cstdint>

class PUPScreenIsOnPropertyProvider_Vorn : public PUPDevicePropertyProvider {
public:
    PUPScreenIsOnPropertyProvider_Vorn() : PUPDevicePropertyProvider(vorn::Value(std::int64_t(0))) {}
    ~PUPScreenIsOnPropertyProvider_Vorn() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    void updateScreenState();

private:
    std::int32_t token_ = -1;
};
