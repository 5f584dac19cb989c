#include "PUPFetchApplicationsOperation.h"

#include "PUPApplicationProvider_Vorn.h"
#include "PUPDevice.h"
#include "PUPDevice_Vorn.h"
#include "PUPTaskOperationRegistry.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKApplicationInfo.h"
#include "OrvelleKit/OVKApplicationRequests.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchApplicationsOperation)

namespace {
const vorn::Logger& generalLog() {
    static const vorn::Logger logger("com.quorvin.orvelle", "General");
    return logger;
}
}  // namespace

bool PUPFetchApplicationsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKFetchApplicationsRequest>(request)) return true;
    error = OVKInvalidParameterError("request");
    return false;
}

void PUPFetchApplicationsOperation::fetchApplications(std::optional<std::vector<std::string>> identifiers, bool includeBadgeIcon,
                                                      const std::shared_ptr<PUPApplicationProviding>& provider,
                                                      std::function<void(Applications)> completion) {
    if (!identifiers) {
        identifiers.emplace();
        if (const auto* info = PUPDevice::currentDevice()->valueForKey(OVKDeviceInstalledApplicationInfoKey).asArray())
            identifiers = OVKApplicationInfo::bundleIdentifiersFromDictionaryRepresentations(*info);
    }
    struct Group {
        Applications applications;
        std::size_t waiting = 0;
        std::function<void(Applications)> completion;
    };
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    group->waiting = identifiers->size();
    if (group->waiting == 0) return group->completion({});
    for (const auto& identifier : *identifiers) {
        provider->fetchApplicationWithDescriptor({identifier, true, includeBadgeIcon}, [group, identifier](std::optional<OVKApplication> app,
                                                                                                         std::optional<vorn::Error> error) {
            if (!app) {
                generalLog().error("Failed to fetch %{public}@, which should be installed: %{public}@", identifier,
                                   error ? error->description() : std::string("(no error)"));
            } else if (!app->bundleIdentifier.empty()) {
                // Large icons stay out of the answer (a teacher's list of many apps stays small).
                if (app->iconData && app->iconData->size() > kOVKMaximumApplicationIconBytes) app->iconData.reset();
                if (app->badgeIconData && app->badgeIconData->size() > kOVKMaximumApplicationIconBytes) app->badgeIconData.reset();
                group->applications.insert_or_assign(app->bundleIdentifier, *app);
            }
            if (--group->waiting == 0) group->completion(std::move(group->applications));
        });
    }
}

void PUPFetchApplicationsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    appProvider_ = PUPApplicationProvider_Vorn::makeAppProvider();
    auto weak = std::weak_ptr<PUPFetchApplicationsOperation>(std::static_pointer_cast<PUPFetchApplicationsOperation>(shared_from_this()));
    fetchApplications(requestAs<OVKFetchApplicationsRequest>()->bundleIdentifiers(), true, appProvider_, [weak](Applications apps) {
        auto self = weak.lock();
        if (!self || !self->isExecuting() || self->isEnded()) return;
        OVKApplicationsByIdentifier byIdentifier;
        for (auto& [identifier, app] : apps) {
            auto object = std::make_shared<OVKApplicationObject>();
            object->setBundleIdentifier(app.bundleIdentifier);
            object->setName(app.name);
            object->setShortVersionString(app.shortVersionString);
            object->setIconData(app.iconData);
            object->setBadgeIconData(app.badgeIconData);
            byIdentifier.emplace(identifier, object);
        }
        auto result = std::make_shared<OVKFetchApplicationsResultObject>();
        result->setApplicationsByIdentifier(std::move(byIdentifier));
        self->endOperationWithResultObject(result);
    });
}
