// The device's cloud configuration as the daemon sees it: whether the device
// is supervised (observable; observers see real changes only) and whether it
// is a shared, ephemeral multi-user device (asked of the platform on every
// call). One per process, of the platform subclass PUPCloudConfiguration_Vorn.
//
//   auto& cloud = PUPCloudConfiguration::sharedConfiguration();
//   if (cloud.isSupervised()) ...
//   cloud.supervised.addObserver(&kContext, vorn::ObservingOptions::New, ...);
//
// Main thread, except sharedConfiguration (any thread, creates it once).
#pragma once

#include "Foundation/Observable.h"

class PUPCloudConfiguration {
public:
    static PUPCloudConfiguration& sharedConfiguration();
    virtual ~PUPCloudConfiguration() = default;

    vorn::Observable<bool> supervised{false};
    bool isSupervised() const { return supervised.get(); }
    void setSupervised(bool value) { supervised = value; }
    virtual bool isEphemeralMultiUser() const;
};
