#include "OrvelleKit/OVKPlatformInternetDateProvider.h"

#include "OrvelleKit/OVKError.h"

#include "Foundation/DispatchQueue.h"
#include "Foundation/UserDefaults.h"

#include <mutex>

namespace {

std::mutex& providerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<OVKInternetDateFetching>& installedProvider() {
    static std::shared_ptr<OVKInternetDateFetching> provider;
    return provider;
}

}  // namespace

std::shared_ptr<OVKInternetDateFetching> OVKPlatformInternetDateProvider::sharedProvider() {
    std::lock_guard lock(providerMutex());
    auto& provider = installedProvider();
    if (!provider) provider = std::make_shared<OVKPlatformInternetDateProvider>();
    return provider;
}

void OVKPlatformInternetDateProvider::setSharedProvider(std::shared_ptr<OVKInternetDateFetching> provider) {
    std::lock_guard lock(providerMutex());
    installedProvider() = std::move(provider);
}

vorn::Expected<vorn::Date> OVKPlatformInternetDateProvider::currentInternetDate() {
    auto defaults = vorn::UserDefaults::makeForSystem(OVKInternetDateDefaultsDomain);
    if (defaults) {
        if ((*defaults)->boolForKey(OVKInternetDateUnavailableKey))
            return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(
                OVKErrorCodeInternetDateUnavailable, {{vorn::kLocalizedDescriptionKey, "The internet date is unavailable."}}));
        if (auto date = (*defaults)->dateForKey(OVKInternetDateKey)) return *date;
    }
    return vorn::Date::now();
}

void OVKPlatformInternetDateProvider::fetchInternetDateWithCompletion(Completion completion) {
    if (!completion) return;
    auto result = currentInternetDate();
    vorn::DispatchQueue::main().async([completion = std::move(completion), result] { completion(result); });
}
