#include "PUPInstalledApplicationsProvider_Vorn.h"

#include "PUPApplicationProxyAdditions.h"
#include "PUPDeckhallServices.h"

#include "OrvelleKit/OVKApplicationInfo.h"
#include "OrvelleKit/OVKConstants.h"

#include <algorithm>

PUPInstalledApplicationsProvider_Vorn::~PUPInstalledApplicationsProvider_Vorn() { endUpdating(); }

std::string PUPInstalledApplicationsProvider_Vorn::key() const { return OVKDeviceInstalledApplicationInfoKey; }

void PUPInstalledApplicationsProvider_Vorn::beginUpdating() {
    if (observing_) return;
    observing_ = true;
    std::optional<vorn::Error> error;
    token_ = registerSystemNotification(PUPDeckhallServices::applicationDisplayIdentifiersChangedNotificationName(),
                                        [weak = weak_from_this()](const vorn::SystemNotification&) {
                                            if (auto self = std::static_pointer_cast<PUPInstalledApplicationsProvider_Vorn>(weak.lock()))
                                                self->updateInstalledApplications();
                                        }, error);
    if (token_ == -1)
        log().error("Unable to register for %{public}@ notifications", key());
    updateInstalledApplications();
}

void PUPInstalledApplicationsProvider_Vorn::endUpdating() {
    if (!observing_) return;
    observing_ = false;
    cancelSystemNotification(token_);
}

vorn::Array PUPInstalledApplicationsProvider_Vorn::currentInstalledApplicationInfo() {
    std::vector<OVKApplicationInfo> infos;
    for (const auto& identifier : PUPDeckhallServices::applicationDisplayIdentifiers()) {
        auto proxy = vorn::DSApplicationProxy::applicationProxyForIdentifier(identifier);
        if (!PUPApplicationProxyAdditions::isUserFacing(proxy)) continue;
        infos.emplace_back(identifier, proxy.shortVersionString());
    }
    std::sort(infos.begin(), infos.end(),
              [](const auto& a, const auto& b) { return a.bundleIdentifier() < b.bundleIdentifier(); });
    vorn::Array list;
    for (const auto& info : infos) list.emplace_back(info.dictionaryRepresentation());
    return list;
}

void PUPInstalledApplicationsProvider_Vorn::updateInstalledApplications() {
    onMainThread([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<PUPInstalledApplicationsProvider_Vorn>(weak.lock());
        if (!self) return;
        auto list = currentInstalledApplicationInfo();
        if (list == self->installedApplicationInfo_) return;
        self->installedApplicationInfo_ = list;
        self->setValue(std::move(list));
    });
}
