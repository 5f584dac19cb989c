// The system's version: build and marketing version, from the device state
// (State.plist "BuildVersion", "SystemVersion") or the values of this release.
//
//   auto& info = OVKSystemInfo::sharedSystemInfo();
//   info.systemVersion();   // "1.0"
#pragma once

#include <string>

class OVKSystemInfo {
public:
    static const OVKSystemInfo& sharedSystemInfo();
    const std::string& buildVersion() const { return buildVersion_; }
    const std::string& systemVersion() const { return systemVersion_; }
    // The platform this system is (1: Vorn, the only one this build runs on).
    unsigned platform() const { return 1; }

private:
    OVKSystemInfo();
    std::string buildVersion_;
    std::string systemVersion_;
};
