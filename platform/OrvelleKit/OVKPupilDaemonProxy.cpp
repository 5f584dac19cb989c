#include "OrvelleKit/OVKPupilDaemonProxy.h"

#include "KIP/KIPConnection.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKError.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "General");
    return logger;
}

}  // namespace

std::shared_ptr<vorn::DispatchQueue> OVKPupilDaemonProxy::callbackQueue() {
    static const std::shared_ptr<vorn::DispatchQueue> queue = vorn::DispatchQueue::makeSerial("com.quorvin.OrvelleKit.daemon-proxy");
    return queue;
}

void OVKPupilDaemonProxy::call(const std::string& operation, vorn::Dictionary arguments,
                               std::function<void(vorn::Expected<vorn::Dictionary>)> reply) {
    vorn::KIPConfiguration configuration;
    configuration.queue = callbackQueue();
    auto connection = vorn::KIPConnection::make(OVKPupilDaemonServiceName, 0, configuration);
    connection->resume();
    connection->call(operation, std::move(arguments), [connection, reply, operation](vorn::Expected<vorn::Dictionary> answer) {
        const bool trusted = connection->boolValueForEntitlement(OVKPupilDaemonEntitlement);
        connection->invalidate();
        if (answer && !trusted) {
            log().error("Dropping the answer to %{public}s: the service (pid %d) is not the daemon", operation.c_str(),
                        int(connection->processIdentifier()));
            return reply(vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeDaemonNotTrusted, {})));
        }
        reply(std::move(answer));
    });
}

void OVKPupilDaemonProxy::fetchConfiguration(DictionaryReply reply) {
    call("fetchConfiguration", {}, [reply](vorn::Expected<vorn::Dictionary> answer) {
        if (!answer) return reply(std::nullopt, answer.error());
        const vorn::Value* configuration = answer->find("configuration");
        if (!configuration || configuration->isNull()) return reply(std::nullopt, std::nullopt);
        if (!configuration->isDictionary())
            return reply(std::nullopt, OVKErrorWithCodeAndUserInfo(2, vorn::Dictionary{{"kOVKInvalidParameterErrorKey", "configuration"}}));
        reply(*configuration->asDictionary(), std::nullopt);
    });
}

void OVKPupilDaemonProxy::setActiveStudentIdentifier(std::optional<std::string> identifier, Completion completion) {
    vorn::Dictionary args;
    if (identifier) args.set("identifier", *identifier);
    call("setActiveStudentIdentifier", std::move(args), [completion](vorn::Expected<vorn::Dictionary> answer) {
        if (completion) completion(answer ? std::nullopt : std::optional<vorn::Error>(answer.error()));
    });
}

void OVKPupilDaemonProxy::studentDidAuthenticate(vorn::Dictionary student, Completion completion) {
    call("studentDidAuthenticate", vorn::Dictionary{{"student", std::move(student)}}, [completion](vorn::Expected<vorn::Dictionary> answer) {
        if (completion) completion(answer ? std::nullopt : std::optional<vorn::Error>(answer.error()));
    });
}

void OVKPupilDaemonProxy::fetchResourceFromURL(std::string url,
                                               std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> reply) {
    call("fetchResourceFromURL", vorn::Dictionary{{"url", std::move(url)}}, [reply](vorn::Expected<vorn::Dictionary> answer) {
        if (!answer) return reply(std::nullopt, answer.error());
        reply(answer->data("data"), std::nullopt);
    });
}
