#include "UserDefaultsDomain.h"

#include "Foundation/VornRoot.h"
#include "Log/Log.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.bluetooth", "BTZephrel");
    return logger;
}

}  // namespace

std::optional<vorn::Value> UserDefaultsDomain::valueForKey(const std::string& key) const {
    return defaults_->objectForKey(key);
}

void UserDefaultsDomain::setValue(const std::string& key, vorn::Value value) {
    auto written = defaults_->setObject(std::move(value), key);
    if (!written) pending_ = written.error();
}

void UserDefaultsDomain::removeValue(const std::string& key) {
    auto written = defaults_->removeObjectForKey(key);
    if (!written) pending_ = written.error();
}

std::optional<vorn::Error> UserDefaultsDomain::synchronize() {
    // Writes go to disk at once; a failed one is reported here.
    auto failure = std::move(pending_);
    pending_.reset();
    if (failure) return failure;
    auto reread = defaults_->synchronize();
    if (!reread) return reread.error();
    return std::nullopt;
}

std::optional<std::string> UserDefaultsDomain::systemGroupContainerPath() {
    auto path = vorn::VornRoot::systemPath(std::string("/var/containers/Shared/SystemGroup/") + kBluetoothSystemGroupContainer);
    std::optional<vorn::Error> failure;
    if (path) {
        if (auto made = vorn::VornRoot::ensureFolder(*path, 0755); !made) failure = made.error();
    } else {
        failure = path.error();
    }
    if (failure) {
        log().error("Failed to find the system container: %llu", static_cast<unsigned long long>(failure->code));
        return std::nullopt;
    }
    log().info("Using containerized path %{public}s", *path);
    return *path;
}

std::shared_ptr<PreferencesDomain> UserDefaultsDomain::containerDomain(const std::string& domain) {
    auto container = systemGroupContainerPath();
    if (!container) return nullptr;
    auto defaults = vorn::UserDefaults::make(domain, *container + "/Library/Preferences");
    if (!defaults) {
        log().error("Failed to open preferences %{public}@ in the system container: %{public}@", domain, defaults.error());
        return nullptr;
    }
    return std::make_shared<UserDefaultsDomain>(*defaults);
}

std::shared_ptr<PreferencesDomain> UserDefaultsDomain::legacyDomain(const std::string& domain) {
    auto defaults = vorn::UserDefaults::makeForSystem(domain);
    if (!defaults) {
        log().error("Failed to open preferences %{public}@: %{public}@", domain, defaults.error());
        return nullptr;
    }
    return std::make_shared<UserDefaultsDomain>(*defaults);
}
