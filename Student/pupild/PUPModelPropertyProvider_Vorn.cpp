#include "PUPModelPropertyProvider_Vorn.h"

#include "DeviceServices/DSDeviceHardware.h"
#include "OrvelleKit/OVKConstants.h"

PUPModelPropertyProvider_Vorn::PUPModelPropertyProvider_Vorn()
    : PUPDevicePropertyProvider(vorn::Value(vorn::DSDeviceHardware::current().model())) {}

std::string PUPModelPropertyProvider_Vorn::key() const { return OVKDeviceModelKey; }
