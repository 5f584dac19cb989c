#include "PUPConfigurationOperationSupport.h"

#include "PUPDaemon.h"

#include "Quendle/QNDQueueFunctions.h"

namespace {
// The ad-hoc calls of the interface on one manager, replying from the main run loop as the daemon does.
class PUPManagerConfigurationInterface : public OVKPupilDaemonKIPInterface {
public:
    explicit PUPManagerConfigurationInterface(std::shared_ptr<PUPConfigurationManager> manager) : manager_(std::move(manager)) {}
    void fetchConfigurationType(std::function<void(std::uint64_t, std::optional<vorn::Error>)> reply) override {
        qnd_performBlockOnMainRunLoop([m = manager_, reply] { reply(m->configurationType(), std::nullopt); });
    }
    void setAdHocConfiguration(vorn::Dictionary configuration, Completion completion) override {
        qnd_performBlockOnMainRunLoop([m = manager_, configuration, completion] {
            completion(m->setAdHocConfiguration(configuration)
                           ? std::nullopt
                           : std::optional<vorn::Error>(OVKErrorWithCodeAndUserInfo(OVKErrorCodeConfigurationNotWritten)));
        });
    }
    void fetchAdHocConfiguration(std::function<void(vorn::Dictionary, std::optional<vorn::Error>)> reply) override {
        qnd_performBlockOnMainRunLoop([m = manager_, reply] { reply(m->adHocConfiguration(), std::nullopt); });
    }
    void setConfiguration(std::optional<vorn::Dictionary>, Completion completion) override { completion(std::nullopt); }
    void fetchConfiguration(std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)> reply) override {
        reply(manager_->effectiveManagedConfiguration(), std::nullopt);
    }
    void setActiveStudentIdentifier(std::optional<std::string>, Completion completion) override {
        if (completion) completion(std::nullopt);
    }
    void studentDidAuthenticate(vorn::Dictionary, Completion completion) override { completion(std::nullopt); }
    void fetchResourceFromURL(std::string, std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> reply) override {
        reply(std::nullopt, OVKErrorWithCodeAndUserInfo(OVKErrorCodeNoClientCredential));
    }
    void fetchSetOfActiveRestrictionUUIDsForClientType(
        std::int64_t, std::function<void(std::set<std::string>, std::optional<vorn::Error>)> reply) override {
        reply({}, std::nullopt);
    }

private:
    std::shared_ptr<PUPConfigurationManager> manager_;
};
}  // namespace

std::shared_ptr<OVKPupilDaemonKIPInterface> PUPConfigurationOperationSupport::configurationInterface(
    const std::shared_ptr<PUPConfigurationManager>& manager) {
    if (auto daemon = PUPDaemon::sharedDaemon(); daemon && daemon->configurationManager() == manager)
        return std::shared_ptr<OVKPupilDaemonKIPInterface>(daemon, daemon.get());
    return std::make_shared<PUPManagerConfigurationInterface>(manager);
}
