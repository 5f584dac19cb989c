#include "Bluetooth/BluetoothStack.h"

#include "Bluetooth/BlueZBluetoothStack.h"
#include "Bluetooth/UnsupportedBluetoothStack.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

namespace vorn {

std::shared_ptr<BluetoothStack> BluetoothStack::makeDefault(const std::string& busAddress) {
    if (busAddress != "none") {
        std::string tags;
        if (auto path = VornRoot::systemPath("/Library/Bluetooth/PeerTags.plist")) tags = *path;
        auto bluez = BlueZBluetoothStack::make(busAddress, tags);
        if (bluez) return *bluez;
        static const Logger log("com.quorvin.bluetooth", "BlueZ");
        log.info("No bus for BlueZ: %{public}@", bluez.error());
    }
    return std::make_shared<UnsupportedBluetoothStack>();
}

}  // namespace vorn
