// A preferences domain kept by Foundation's UserDefaults, and the two domains
// of the paired-accessory store: inside the Bluetooth system group container
// and outside any container.
#pragma once

#include "PreferencesDomain.h"

#include "Foundation/UserDefaults.h"

#include <memory>

inline constexpr const char* kBluetoothSystemGroupContainer = "systemgroup.com.quorvin.bluetooth";

class UserDefaultsDomain : public PreferencesDomain {
public:
    explicit UserDefaultsDomain(std::shared_ptr<vorn::UserDefaults> defaults) : defaults_(std::move(defaults)) {}

    std::optional<vorn::Value> valueForKey(const std::string& key) const override;
    void setValue(const std::string& key, vorn::Value value) override;
    void removeValue(const std::string& key) override;
    std::optional<vorn::Error> synchronize() override;
    std::string location() const override { return defaults_->filePath(); }

    // <root>/system/var/containers/Shared/SystemGroup/<name>, created when missing;
    // looked up once per process and logged.
    static std::optional<std::string> systemGroupContainerPath();
    // The daemon's domain inside the container (none when there is no container)
    // and outside it.
    static std::shared_ptr<PreferencesDomain> containerDomain(const std::string& domain);
    static std::shared_ptr<PreferencesDomain> legacyDomain(const std::string& domain);

private:
    std::shared_ptr<vorn::UserDefaults> defaults_;
    std::optional<vorn::Error> pending_;
};
