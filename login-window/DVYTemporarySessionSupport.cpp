#include "DVYTemporarySessionSupport.h"

#include "DVYLog.h"
#include "DVYUIUpdateSupport.h"
#include "Foundation/DispatchQueue.h"
#include "ManagedConfiguration/MCProfileConnection.h"

#include <mutex>

DVYTemporarySessionSupport& DVYTemporarySessionSupport::sharedInstance() {
    static DVYTemporarySessionSupport* instance = new DVYTemporarySessionSupport();  // lives for the process
    return *instance;
}

DVYTemporarySessionSupport::DVYTemporarySessionSupport(std::function<bool()> read, std::function<void()> stackUpdate)
    : read_(read ? std::move(read) : [] { return vorn::MCProfileConnection::sharedConnection().isSharedDeviceTemporarySessionAllowed(); }),
      stackUpdate_(stackUpdate ? std::move(stackUpdate)
                               : [] { DVYUIUpdateSupport::sharedInstance().setViewControllerStackAnimated(true, true); }) {
    isTemporarySessionAllowed_ = read_();
    observer_ = vorn::NotificationCenter::defaultCenter().addObserver(
        MCEffectiveSettingsChangedNotification, nullptr, [this](const vorn::Notification&) { updateAnonymousTemporaryUserSetting(); });
}

DVYTemporarySessionSupport::~DVYTemporarySessionSupport() { vorn::NotificationCenter::defaultCenter().removeObserver(observer_); }

bool DVYTemporarySessionSupport::isTemporarySessionAllowed() const {
    std::shared_lock lock(queue_);
    return isTemporarySessionAllowed_;
}

void DVYTemporarySessionSupport::updateAnonymousTemporaryUserSetting() {
    std::unique_lock lock(queue_);
    const bool allowed = read_();
    if (allowed == isTemporarySessionAllowed_) return;
    DVYLog().notice("Shared device anonymous temporary user setting changed. New value: %d", int(allowed));
    isTemporarySessionAllowed_ = allowed;
    vorn::DispatchQueue::main().async(stackUpdate_);
}
