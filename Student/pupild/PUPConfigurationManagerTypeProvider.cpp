#include "PUPConfigurationManagerTypeProvider.h"

std::shared_ptr<PUPConfigurationManagerTypeProvider> PUPConfigurationManagerTypeProvider::make(
    std::shared_ptr<PUPConfigurationManager> manager) {
    auto provider = std::make_shared<PUPConfigurationManagerTypeProvider>(std::move(manager));
    provider->observer_ = vorn::NotificationCenter::defaultCenter().addObserver(
        PUPConfigurationManagerDidUpdateConfigurationNotificationName, nullptr,
        [weak = std::weak_ptr<PUPConfigurationManagerTypeProvider>(provider)](const vorn::Notification&) {
            if (auto self = weak.lock()) self->type_ = self->manager_->configurationType();
        });
    return provider;
}

PUPConfigurationManagerTypeProvider::PUPConfigurationManagerTypeProvider(std::shared_ptr<PUPConfigurationManager> manager)
    : manager_(std::move(manager)), type_(manager_->configurationType()) {}

PUPConfigurationManagerTypeProvider::~PUPConfigurationManagerTypeProvider() {
    vorn::NotificationCenter::defaultCenter().removeObserver(observer_);
}
