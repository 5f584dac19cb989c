#include "OVKPupilDaemonKIPInterface.h"

#include "KIP/KIPExportedObject.h"
#include "KIP/KIPReply.h"
#include "OrvelleKit/OVKError.h"

namespace {

using Interface = OVKPupilDaemonKIPInterface;

vorn::Expected<vorn::Dictionary> answer(std::optional<vorn::Error> error, vorn::Dictionary reply = {}) {
    if (error) return vorn::makeUnexpected(std::move(*error));
    return reply;
}

vorn::Error invalid(const char* argument) { return OVKInvalidParameterError(argument); }

// Registers one operation, served both as a call and as a one-way send (the
// caller wants no reply): the handler gets the live interface or the call is
// answered "gone".
void handle(vorn::KIPExportedObject& exported, const char* name, std::weak_ptr<Interface> weak,
            std::function<void(Interface&, const vorn::Dictionary&, vorn::KIPReply)> body) {
    auto shared = std::make_shared<std::function<void(Interface&, const vorn::Dictionary&, vorn::KIPReply)>>(std::move(body));
    exported.handle(name, [weak, shared](const vorn::Dictionary& arguments, vorn::KIPReply reply) {
        auto interface = weak.lock();
        if (!interface) return reply(vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeConfigurationNotWritten)));
        (*shared)(*interface, arguments, std::move(reply));
    });
    exported.handleMessage(name, [weak, shared](const vorn::Dictionary& arguments) {
        if (auto interface = weak.lock()) (*shared)(*interface, arguments, vorn::KIPReply());
    });
}

// A dictionary argument given flat, as a shell gives it: "key.inner.name" = value.
std::optional<vorn::Dictionary> dottedDictionary(const vorn::Dictionary& arguments, const std::string& key) {
    const std::string prefix = key + ".";
    std::optional<vorn::Dictionary> result;
    for (const auto& [name, value] : arguments) {
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!result) result.emplace();
        vorn::Dictionary* level = &*result;
        std::string rest = name.substr(prefix.size());
        for (auto dot = rest.find('.'); dot != std::string::npos; dot = rest.find('.')) {
            const std::string part = rest.substr(0, dot);
            rest.erase(0, dot + 1);
            vorn::Value* inner = level->find(part);
            if (!inner || !inner->asDictionary()) {
                level->set(part, vorn::Value(vorn::Dictionary{}));
                inner = level->find(part);
            }
            level = inner->asDictionary();
        }
        level->set(rest, value);
    }
    return result;
}

// An optional dictionary argument: absent is none, any other kind is refused.
std::optional<std::optional<vorn::Dictionary>> optionalDictionary(const vorn::Dictionary& arguments, const char* key) {
    const auto* value = arguments.find(key);
    if (!value) return dottedDictionary(arguments, key);
    if (const auto* dictionary = value->asDictionary()) return std::optional<vorn::Dictionary>(*dictionary);
    return std::nullopt;
}

// A required dictionary argument.
std::optional<vorn::Dictionary> requiredDictionary(const vorn::Dictionary& arguments, const char* key) {
    auto value = optionalDictionary(arguments, key);
    if (!value || !*value) return std::nullopt;
    return **value;
}

}  // namespace

std::shared_ptr<vorn::KIPExportedObject> OVKPupilDaemonKIPInterface::exportedObject(std::weak_ptr<Interface> weak) {
    auto exported = vorn::KIPExportedObject::make();
    handle(*exported, "fetchConfigurationType", weak, [](Interface& daemon, const vorn::Dictionary&, vorn::KIPReply reply) {
        daemon.fetchConfigurationType([reply](std::uint64_t type, std::optional<vorn::Error> error) {
            reply(answer(std::move(error), {{"configurationType", std::int64_t(type)}}));
        });
    });
    handle(*exported, "setAdHocConfiguration", weak, [](Interface& daemon, const vorn::Dictionary& arguments, vorn::KIPReply reply) {
        auto configuration = requiredDictionary(arguments, "configuration");
        if (!configuration) return reply(vorn::makeUnexpected(invalid("configuration")));
        daemon.setAdHocConfiguration(*configuration, [reply](std::optional<vorn::Error> error) { reply(answer(std::move(error))); });
    });
    handle(*exported, "fetchAdHocConfiguration", weak, [](Interface& daemon, const vorn::Dictionary&, vorn::KIPReply reply) {
        daemon.fetchAdHocConfiguration([reply](vorn::Dictionary configuration, std::optional<vorn::Error> error) {
            reply(answer(std::move(error), {{"configuration", vorn::Value(std::move(configuration))}}));
        });
    });
    handle(*exported, "setConfiguration", weak, [](Interface& daemon, const vorn::Dictionary& arguments, vorn::KIPReply reply) {
        auto configuration = optionalDictionary(arguments, "configuration");
        if (!configuration) return reply(vorn::makeUnexpected(invalid("configuration")));
        daemon.setConfiguration(*configuration, [reply](std::optional<vorn::Error> error) { reply(answer(std::move(error))); });
    });
    handle(*exported, "fetchConfiguration", weak, [](Interface& daemon, const vorn::Dictionary&, vorn::KIPReply reply) {
        daemon.fetchConfiguration([reply](std::optional<vorn::Dictionary> configuration, std::optional<vorn::Error> error) {
            vorn::Dictionary result;
            if (configuration) result.set("configuration", vorn::Value(std::move(*configuration)));
            reply(answer(std::move(error), std::move(result)));
        });
    });
    handle(*exported, "setActiveStudentIdentifier", weak,
           [](Interface& daemon, const vorn::Dictionary& arguments, vorn::KIPReply reply) {
               std::optional<std::string> identifier;
               if (const auto* value = arguments.find("identifier")) {
                   identifier = value->asString() ? std::optional<std::string>(*value->asString()) : std::nullopt;
                   if (!identifier) return reply(vorn::makeUnexpected(invalid("identifier")));
               }
               daemon.setActiveStudentIdentifier(std::move(identifier),
                                                 [reply](std::optional<vorn::Error> error) { reply(answer(std::move(error))); });
           });
    handle(*exported, "studentDidAuthenticate", weak, [](Interface& daemon, const vorn::Dictionary& arguments, vorn::KIPReply reply) {
        auto student = requiredDictionary(arguments, "student");
        if (!student) return reply(vorn::makeUnexpected(invalid("student")));
        daemon.studentDidAuthenticate(*student, [reply](std::optional<vorn::Error> error) { reply(answer(std::move(error))); });
    });
    handle(*exported, "fetchResourceFromURL", weak, [](Interface& daemon, const vorn::Dictionary& arguments, vorn::KIPReply reply) {
        auto url = arguments.string("url");
        if (!url || url->empty()) return reply(vorn::makeUnexpected(invalid("url")));
        daemon.fetchResourceFromURL(*url, [reply](std::optional<vorn::Data> data, std::optional<vorn::Error> error) {
            vorn::Dictionary result;
            if (data) result.set("data", vorn::Value(std::move(*data)));
            reply(answer(std::move(error), std::move(result)));
        });
    });
    handle(*exported, "fetchSetOfActiveRestrictionUUIDsForClientType", weak,
           [](Interface& daemon, const vorn::Dictionary& arguments, vorn::KIPReply reply) {
               daemon.fetchSetOfActiveRestrictionUUIDsForClientType(
                   arguments.integer("clientType"), [reply](std::set<std::string> identifiers, std::optional<vorn::Error> error) {
                       vorn::Array array;
                       for (const auto& identifier : identifiers) array.push_back(vorn::Value(identifier));
                       reply(answer(std::move(error), {{"restrictionUUIDs", vorn::Value(std::move(array))}}));
                   });
           });
    return exported;
}
