#include "DeviceServices/DSDeviceState.h"

#include "DeviceServices/DSConstants.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace vorn {

namespace {

const Logger& stateLog() {
    static const Logger log("com.quorvin.deviceservices", "State");
    return log;
}

// Logs a broken file once, until the file changes.
void logUnreadableOnce(const std::string& path, const std::string& reason) {
    static std::mutex mutex;
    static std::string lastSignature;
    struct stat info {};
    std::string signature = path;
    if (::stat(path.c_str(), &info) == 0)
        signature += ":" + std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                     std::to_string(info.st_mtim.tv_nsec);
    std::lock_guard lock(mutex);
    if (signature == lastSignature) return;
    lastSignature = signature;
    stateLog().error("Ignoring unreadable device state %{public}@: %{public}@", path, reason);
}

}  // namespace

std::string DSDeviceState::path() { return VornRoot::systemFolder() + "/Library/DeviceServices/State.plist"; }

Dictionary DSDeviceState::read() {
    auto file = path();
    if (!fileExists(file)) return {};
    auto value = readPropertyListFile(file);
    if (!value) {
        logUnreadableOnce(file, value.error().description());
        return {};
    }
    if (!value->asDictionary()) {
        logUnreadableOnce(file, "not a dictionary");
        return {};
    }
    return *value->asDictionary();
}

Expected<void> DSDeviceState::update(const Dictionary& changes, bool post) {
    auto file = path();
    auto folder = file.substr(0, file.rfind('/'));
    if (auto made = VornRoot::ensureFolder(folder, 0755); !made) return made;
    int lockFd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd < 0) return makeUnexpected(posixError(errno, file + ".lock"));
    if (::flock(lockFd, LOCK_EX) != 0) {
        int code = errno;
        ::close(lockFd);
        return makeUnexpected(posixError(code, file + ".lock"));
    }
    Dictionary state = read();
    Dictionary changed;
    for (const auto& [key, value] : changes) {
        const Value* current = state.find(key);
        if (value.isNull()) {
            if (current) changed.set(key, value);
            state.erase(key);
        } else {
            if (!current || !(*current == value)) changed.set(key, value);
            state.set(key, value);
        }
    }
    auto written = writePropertyListFile(file, Value(state));
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
    if (!written) return written;
    if (!post) return {};
    auto& center = SystemNotificationCenter::shared();
    for (const auto& [key, value] : changed) {
        auto name = notificationNameForKey(key);
        if (!name) continue;
        if (auto s = notificationStateForKey(key, value))
            if (auto error = center.setState(*name, *s)) stateLog().error("Failed to set the state of %{public}@: %{public}@", *name, error->description());
        if (auto error = center.post(*name)) stateLog().error("Failed to post %{public}@: %{public}@", *name, error->description());
        if (key == kDSSceneLayoutKey) (void)center.post(kDSSubstantialTransitionNotificationName);
    }
    return {};
}

std::optional<std::string> DSDeviceState::notificationNameForKey(const std::string& key) {
    if (key == kDSHomeScreenLockedKey) return kDSLockStateNotificationName;
    if (key == kDSScreenBlankedKey) return kDSHasBlankedScreenNotificationName;
    if (key == kDSDeviceOrientationKey) return kDSOrientationNotificationName;
    if (key == kDSInterfaceOrientationKey) return kDSInterfaceOrientationNotificationName;
    if (key == kDSInstalledApplicationsKey) return kDSDisplayIdentifiersChangedNotificationName;
    if (key == kDSSceneLayoutKey) return kDSSceneLayoutNotificationName;
    if (key == kDSVolumeKey) return kDSVolumeNotificationName;
    if (key == kDSRoutesKey) return kDSRoutesNotificationName;
    if (key == kDSPickedRouteKey) return kDSPickedRouteNotificationName;
    if (key == kDSTetherlockActiveKey) return kDSTetherlockStatusNotificationName;
    if (key == kDSScreenSaverActiveKey) return kDSScreenSaverNotificationName;
    if (key == kDSBadgesKey) return kDSBadgesNotificationName;
    if (key == kDSRouteStatusKey) return kDSRouteStatusNotificationName;
    if (key == kDSNowPlayingKey) return kDSNowPlayingNotificationName;
    return std::nullopt;
}

std::optional<std::uint64_t> DSDeviceState::notificationStateForKey(const std::string& key, const Value& value) {
    if (key == kDSHomeScreenLockedKey || key == kDSScreenSaverActiveKey || key == kDSTetherlockActiveKey)
        return std::uint64_t(value.asBool() && *value.asBool() ? 1 : 0);
    if (key == kDSScreenBlankedKey || key == kDSDeviceOrientationKey || key == kDSInterfaceOrientationKey) {
        if (const auto* b = value.asBool()) return std::uint64_t(*b ? 1 : 0);
        if (const auto* i = value.asInteger(); i && *i >= 0) return std::uint64_t(*i);
        return std::uint64_t(0);
    }
    return std::nullopt;
}

}  // namespace vorn
