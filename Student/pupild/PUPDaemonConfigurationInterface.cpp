// The daemon's configuration interface: each call hops to the main run loop,
// acts on the configuration manager there and replies from there.
#include "PUPDaemon.h"

#include "PUPAppLockLongRunningOperation.h"
#include "PUPExclusiveOperationManager.h"
#include "PUPServerResourceCache.h"

#include "KIP/KIPConnection.h"
#include "KIP/KIPExportedObject.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKUser.h"
#include "Quendle/QNDQueueFunctions.h"

namespace {
const vorn::Logger& interfaceLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}
vorn::Error notWritten() { return OVKErrorWithCodeAndUserInfo(OVKErrorCodeConfigurationNotWritten); }
}  // namespace

void PUPDaemon::exportConfigurationInterface(const std::shared_ptr<vorn::KIPConnection>& connection) {
    if (configurationInterface_->operations().empty())
        configurationInterface_ = OVKPupilDaemonKIPInterface::exportedObject(
            std::weak_ptr<OVKPupilDaemonKIPInterface>(std::shared_ptr<OVKPupilDaemonKIPInterface>(shared_from_this(), this)));
    connection->setExportedObject(configurationInterface_);
    connection->resume();
}

void PUPDaemon::fetchConfigurationType(std::function<void(std::uint64_t, std::optional<vorn::Error>)> reply) {
    qnd_performBlockOnMainRunLoop([weak = weak_from_this(), reply = std::move(reply)] {
        auto self = weak.lock();
        reply(self ? self->configurationManager_->configurationType() : 0, std::nullopt);
    });
}

void PUPDaemon::setAdHocConfiguration(vorn::Dictionary configuration, Completion completion) {
    qnd_performBlockOnMainRunLoop([weak = weak_from_this(), configuration = std::move(configuration),
                                   completion = std::move(completion)] {
        auto self = weak.lock();
        const bool written = self && self->configurationManager_->setAdHocConfiguration(configuration);
        completion(written ? std::nullopt : std::optional<vorn::Error>(notWritten()));
    });
}

void PUPDaemon::fetchAdHocConfiguration(std::function<void(vorn::Dictionary, std::optional<vorn::Error>)> reply) {
    qnd_performBlockOnMainRunLoop([weak = weak_from_this(), reply = std::move(reply)] {
        auto self = weak.lock();
        reply(self ? self->configurationManager_->adHocConfiguration() : vorn::Dictionary{}, std::nullopt);
    });
}

void PUPDaemon::setConfiguration(std::optional<vorn::Dictionary> configuration, Completion completion) {
    qnd_performBlockOnMainRunLoop([weak = weak_from_this(), configuration = std::move(configuration),
                                   completion = std::move(completion)] {
        auto self = weak.lock();
        const bool written = self && self->configurationManager_->setProfileConfiguration(configuration);
        completion(written ? std::nullopt : std::optional<vorn::Error>(notWritten()));
    });
}

void PUPDaemon::fetchConfiguration(std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> reply) {
    qnd_performBlockOnMainRunLoop([weak = weak_from_this(), reply = std::move(reply)] {
        auto self = weak.lock();
        reply(self ? self->configurationManager_->effectiveManagedConfiguration() : std::nullopt, std::nullopt);
    });
}

void PUPDaemon::setActiveStudentIdentifier(std::optional<std::string> identifier, Completion completion) {
    qnd_performBlockOnMainRunLoop([weak = weak_from_this(), identifier = std::move(identifier),
                                   completion = std::move(completion)] {
        if (auto self = weak.lock()) {
            interfaceLog().info("Setting student identifier to %{public}@", identifier.value_or("(null)"));
            self->configurationManager_->setActiveUserIdentifier(identifier);
            self->updateSessionBrowser();
        }
        if (completion) completion(std::nullopt);
    });
}

void PUPDaemon::studentDidAuthenticate(vorn::Dictionary student, Completion completion) {
    qnd_performBlockOnMainRunLoop([student = std::move(student), completion = std::move(completion)] {
        auto user = OVKUser::initWithDictionary(student);
        interfaceLog().info("Authenticated as %{public}@", user ? user->description() : std::string("<unreadable user>"));
        if (completion) completion(std::nullopt);
    });
}

void PUPDaemon::fetchResourceFromURL(std::string url,
                                     std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> reply) {
    qnd_performBlockOnMainRunLoop([url = std::move(url), reply = std::move(reply)] {
        PUPServerResourceCache::sharedCache()->fetchResourceFromURL(url, reply);
    });
}

std::set<std::string> PUPDaemon::activeRestrictionUUIDsForExclusiveOperations(
    const std::vector<std::shared_ptr<QNDOperation>>& exclusiveOperations) {
    for (const auto& operation : exclusiveOperations)
        if (dynamic_cast<PUPAppLockLongRunningOperation*>(operation.get())) return {OVKRestrictionClientAppLockIdentifier};
    return {};
}

void PUPDaemon::fetchSetOfActiveRestrictionUUIDsForClientType(
    std::int64_t, std::function<void(std::set<std::string>, std::optional<vorn::Error>)> reply) {
    qnd_performBlockOnMainRunLoop([reply = std::move(reply)] {
        reply(activeRestrictionUUIDsForExclusiveOperations(PUPExclusiveOperationManager::sharedManager()->exclusiveOperations()),
              std::nullopt);
    });
}
