// Whether the device is supervised, followed on the shared cloud
// configuration while updating; the value stays after the end.
#pragma once

#include "PUPDevicePropertyProvider.h"

class PUPCloudConfiguration;

class PUPSupervisedPropertyProvider : public PUPDevicePropertyProvider {
public:
    // configuration: none is the shared cloud configuration.
    explicit PUPSupervisedPropertyProvider(PUPCloudConfiguration* configuration = nullptr);
    ~PUPSupervisedPropertyProvider() override;
    std::string key() const override;
    bool implementsUpdating() const override { return true; }
    void beginUpdating() override;
    void endUpdating() override;
    bool isUpdating() const { return updating_; }

private:
    PUPCloudConfiguration& configuration() const;
    PUPCloudConfiguration* configuration_;
    bool updating_ = false;
    vorn::ObservationToken token_;
};
