// The user-facing installed applications as application-info dictionaries,
// sorted by bundle identifier; followed while observing through the
// home-screen host's display-identifiers-changed name. The list stays after the end.
#pragma once

#include "PUPDevicePropertyProvider.h"

#include <cstdint>

class PUPInstalledApplicationsProvider_Vorn : public PUPDevicePropertyProvider {
public:
    PUPInstalledApplicationsProvider_Vorn() : PUPDevicePropertyProvider(vorn::Value(vorn::Array{})) {}
    ~PUPInstalledApplicationsProvider_Vorn() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    bool isObserving() const { return observing_; }
    const vorn::Array& installedApplicationInfo() const { return installedApplicationInfo_; }
    void updateInstalledApplications();
    // The list as it reads now.
    static vorn::Array currentInstalledApplicationInfo();

private:
    bool observing_ = false;
    vorn::Array installedApplicationInfo_;
    std::int32_t token_ = -1;
};
