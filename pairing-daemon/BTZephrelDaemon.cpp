#include "BTZephrelDaemon.h"

#include "Bluetooth/QAPAccessoryService.h"
#include "Log/Log.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.bluetooth", "BTZephrel");
    return logger;
}

}  // namespace

void BTZephrelDaemon::start(std::function<bool()> readSignposts) {
    env_->signpostsEnabled = readSignposts ? readSignposts() : false;
    env_->readSignposts = std::move(readSignposts);
}

void BTZephrelDaemon::handleLaunchEvent(const vorn::Dictionary& event) {
    std::string name = event.string(kLaunchEventNameKey).value_or("");
    log().debug("Received event %{public}@", name);
    if (name != vorn::QAPAppBTPairingLaunchNotification) return;
    if (!env_->supportsAccessoryPairing()) {
        log().error("Ignoring request to pair unsupported device");
        env_->exitProcess(1);
        return;
    }
    if (!manager_) manager_ = AccessoryPairingManager::make(env_);
}

bool isDeviceClassFour(const BTZephrelEnvironment& environment) { return environment.deviceClassNumber() == 4; }
bool isDeviceClassSix(const BTZephrelEnvironment& environment) { return environment.deviceClassNumber() == 6; }
bool isDeviceClassOne(const BTZephrelEnvironment& environment) { return environment.deviceClassNumber() == 1; }
