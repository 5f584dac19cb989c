#include "PUPSupervisedPropertyProvider.h"

#include "PUPCloudConfiguration.h"

#include "OrvelleKit/OVKConstants.h"

PUPSupervisedPropertyProvider::PUPSupervisedPropertyProvider(PUPCloudConfiguration* configuration)
    : PUPDevicePropertyProvider(vorn::Value(false)), configuration_(configuration) {}

PUPSupervisedPropertyProvider::~PUPSupervisedPropertyProvider() { endUpdating(); }

PUPCloudConfiguration& PUPSupervisedPropertyProvider::configuration() const {
    return configuration_ ? *configuration_ : PUPCloudConfiguration::sharedConfiguration();
}

std::string PUPSupervisedPropertyProvider::key() const { return OVKDeviceSupervisedKey; }

void PUPSupervisedPropertyProvider::beginUpdating() {
    if (updating_) return;
    updating_ = true;
    static int context;
    token_ = configuration().supervised.addObserver(&context, vorn::ObservingOptions::Initial | vorn::ObservingOptions::New,
                                                    [this](const auto& change) {
                                                        if (change.newValue) setValue(*change.newValue);
                                                    });
}

void PUPSupervisedPropertyProvider::endUpdating() {
    if (!updating_) return;
    updating_ = false;
    configuration().supervised.removeObserver(token_);
}
