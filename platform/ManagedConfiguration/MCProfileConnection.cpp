#include "ManagedConfiguration/MCProfileConnection.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

namespace vorn {

namespace {
const Logger& mcLog() {
    static const Logger log("com.quorvin.managedconfiguration", "ProfileConnection");
    return log;
}
constexpr const char* kSupervisedKey = "Supervised";
constexpr const char* kSharedDeviceKey = "SharedDevice";
constexpr const char* kTemporarySessionKey = "SharedDeviceTemporarySessionAllowed";
}  // namespace

MCProfileConnection& MCProfileConnection::sharedConnection() {
    static MCProfileConnection connection([] {
        auto path = VornRoot::systemPath("/Library/ManagedConfiguration/DeviceState.plist");
        return path ? *path : std::string();
    }());
    return connection;
}

MCProfileConnection::MCProfileConnection(std::string stateFile) : stateFile_(std::move(stateFile)) {
    std::lock_guard lock(mutex_);
    readLocked();
}

void MCProfileConnection::readLocked() {
    supervised_ = sharedDevice_ = temporarySessionAllowed_ = false;
    if (stateFile_.empty() || !fileExists(stateFile_)) return;
    auto value = readPropertyListFile(stateFile_);
    if (!value || !value->asDictionary()) {
        mcLog().error("Ignoring unreadable device state %{public}@", stateFile_);
        return;
    }
    supervised_ = value->asDictionary()->boolValue(kSupervisedKey);
    sharedDevice_ = value->asDictionary()->boolValue(kSharedDeviceKey);
    temporarySessionAllowed_ = value->asDictionary()->boolValue(kTemporarySessionKey);
}

bool MCProfileConnection::isSharedDeviceTemporarySessionAllowed() const {
    std::lock_guard lock(mutex_);
    return temporarySessionAllowed_;
}

Expected<void> MCProfileConnection::setSharedDeviceTemporarySessionAllowed(bool allowed) {
    return setValue(kTemporarySessionKey, allowed);
}

bool MCProfileConnection::isSupervised() const {
    std::lock_guard lock(mutex_);
    return supervised_;
}

bool MCProfileConnection::isSharedDevice() const {
    std::lock_guard lock(mutex_);
    return sharedDevice_;
}

Expected<void> MCProfileConnection::setSupervised(bool supervised) { return setValue(kSupervisedKey, supervised); }
Expected<void> MCProfileConnection::setSharedDevice(bool shared) { return setValue(kSharedDeviceKey, shared); }

Expected<void> MCProfileConnection::setValue(const char* key, bool value) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        bool& field = std::string_view(key) == kSupervisedKey    ? supervised_
                      : std::string_view(key) == kSharedDeviceKey ? sharedDevice_
                                                                  : temporarySessionAllowed_;
        Dictionary state{{kSupervisedKey, supervised_}, {kSharedDeviceKey, sharedDevice_},
                         {kTemporarySessionKey, temporarySessionAllowed_}};
        state.set(key, value);
        if (stateFile_.empty()) return makeUnexpected(posixError(ENOENT, "DeviceState.plist"));
        auto folder = stateFile_.substr(0, stateFile_.rfind('/'));
        if (auto made = createDirectory(folder, 0755); !made) return made;
        if (auto written = writePropertyListFile(stateFile_, Value(state)); !written) return written;
        changed = field != value;
        field = value;
    }
    if (changed) {
        NotificationCenter::defaultCenter().post(MCCloudConfigurationDidChangeNotification, this);
        NotificationCenter::defaultCenter().post(MCEffectiveSettingsChangedNotification, this);
    }
    return {};
}

void MCProfileConnection::reload() {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        const bool supervised = supervised_, shared = sharedDevice_, temporary = temporarySessionAllowed_;
        readLocked();
        changed = supervised != supervised_ || shared != sharedDevice_ || temporary != temporarySessionAllowed_;
    }
    if (changed) {
        NotificationCenter::defaultCenter().post(MCCloudConfigurationDidChangeNotification, this);
        NotificationCenter::defaultCenter().post(MCEffectiveSettingsChangedNotification, this);
    }
}

}  // namespace vorn
