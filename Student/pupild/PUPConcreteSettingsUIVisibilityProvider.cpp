#include "PUPConcreteSettingsUIVisibilityProvider.h"

#include "PUPConcreteSettingsUIVisibilityDeterminants.h"
#include "PUPMarkingSettingsUIVisibilityProvider.h"
#include "PUPSettingsUIVisibilityAlgorithm.h"

#include "Foundation/Assert.h"

PUPConcreteSettingsUIVisibilityProvider::PUPConcreteSettingsUIVisibilityProvider(
    const std::shared_ptr<PUPSettingsUIDependencies>& dependencies) {
    VORN_PARAMETER_ASSERT_NAMED(dependencies, "dependencies");
    baseProvider_ = makeBaseProviderWithDependencies(dependencies);
}

std::shared_ptr<OVKSettingsUIVisibilityProvider> PUPConcreteSettingsUIVisibilityProvider::makeBaseProviderWithDependencies(
    const std::shared_ptr<PUPSettingsUIDependencies>& dependencies) {
    auto determinants = std::make_shared<PUPConcreteSettingsUIVisibilityDeterminants>(dependencies);
    std::shared_ptr<OVKSettingsUIVisibilityProvider> base = std::make_shared<PUPSettingsUIVisibilityAlgorithm>(determinants);
    if (auto marker = dependencies->visibilityMarker())
        base = std::make_shared<PUPMarkingSettingsUIVisibilityProvider>(base, marker);
    return base;
}
