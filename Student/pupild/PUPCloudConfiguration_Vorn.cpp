#include "PUPCloudConfiguration_Vorn.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/RunLoop.h"

PUPCloudConfiguration_Vorn::PUPCloudConfiguration_Vorn(vorn::MCProfileConnection& connection) : connection_(connection) {
    observer_ = vorn::NotificationCenter::defaultCenter().addObserver(
        MCCloudConfigurationDidChangeNotification, nullptr,
        [this](const vorn::Notification&) { cloudConfigurationDidChange(); });
    cloudConfigurationDidChange();
}

PUPCloudConfiguration_Vorn::~PUPCloudConfiguration_Vorn() {
    vorn::NotificationCenter::defaultCenter().removeObserver(observer_);
    *alive_ = false;
}

void PUPCloudConfiguration_Vorn::cloudConfigurationDidChange() {
    if (!vorn::RunLoop::isMainThread()) {
        vorn::DispatchQueue::main().async([this, alive = alive_] {
            if (*alive) cloudConfigurationDidChange();
        });
        return;
    }
    const bool value = connection_.isSupervised();
    if (value != isSupervised()) setSupervised(value);
}

bool PUPCloudConfiguration_Vorn::isEphemeralMultiUser() const { return connection_.isSharedDevice(); }
