// The daemon's settings-pane visibility, handed to every task operation's
// context: the rule over the dependencies' determinants, wrapped in the marking
// decorator when the dependencies supply a marker (the daemon's supply none).
//
//   auto provider = std::make_shared<PUPConcreteSettingsUIVisibilityProvider>(dependencies);
//   provider->settingsUIVisible().get();
#pragma once

#include "PUPSettingsUIDependencies.h"

#include "OrvelleKit/OVKSettingsUIVisibilityProvider.h"

#include <memory>

class PUPConcreteSettingsUIVisibilityProvider : public OVKSettingsUIVisibilityProvider {
public:
    // The dependencies are required.
    explicit PUPConcreteSettingsUIVisibilityProvider(const std::shared_ptr<PUPSettingsUIDependencies>& dependencies);
    static std::shared_ptr<OVKSettingsUIVisibilityProvider> makeBaseProviderWithDependencies(
        const std::shared_ptr<PUPSettingsUIDependencies>& dependencies);
    const std::shared_ptr<OVKSettingsUIVisibilityProvider>& baseProvider() const { return baseProvider_; }
    // The base provider's value.
    vorn::Observable<bool>& settingsUIVisible() override { return baseProvider_->settingsUIVisible(); }

private:
    std::shared_ptr<OVKSettingsUIVisibilityProvider> baseProvider_;
};
