#include "Lobby/LYLoginController.h"

#include "KIP/KIPConnection.h"
#include "Lobby/LobbyKit.h"

#include <mutex>

namespace {
std::mutex& controllerMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<LYLoginController>& replacement() {
    static std::shared_ptr<LYLoginController> controller;
    return controller;
}
}  // namespace

LYLoginController& LYLoginController::sharedController() {
    static LYLoginController controller;
    std::lock_guard lock(controllerMutex());
    return replacement() ? *replacement() : controller;
}

void LYLoginController::setSharedController(std::shared_ptr<LYLoginController> controller) {
    std::lock_guard lock(controllerMutex());
    replacement() = std::move(controller);
}

void LYLoginController::chooseUserWithIdentifier(const std::optional<std::string>& userIdentifier, std::optional<std::int64_t> classID,
                                                 const vorn::SecretData* password,
                                                 std::function<void(std::optional<vorn::Error>)> completion) {
    vorn::Dictionary args;
    if (userIdentifier) args.set(LYStudentIdentifierKey, *userIdentifier);
    if (classID) args.set(LYClassIdentifierKey, std::to_string(*classID));
    if (password) args.set(LYPasswordKey, password->toData());
    auto connection = vorn::KIPConnection::make(LYLobbyDaemonServiceName);
    connection->resume();
    connection->call(LYChooseUserClientOperation, std::move(args), [connection, completion](vorn::Expected<vorn::Dictionary> answer) {
        connection->invalidate();
        if (completion) completion(answer ? std::nullopt : std::optional<vorn::Error>(answer.error()));
    });
}

void LYLoginController::recentUsers(std::function<void(LYUserArray, std::optional<vorn::Error>)> reply) {
    auto connection = vorn::KIPConnection::make(LYLobbyDaemonServiceName);
    connection->resume();
    connection->call(LYRecentUsersOperation, {}, [connection, reply](vorn::Expected<vorn::Dictionary> answer) {
        connection->invalidate();
        if (!answer) return reply({}, answer.error());
        LYUserArray users;
        if (const vorn::Array* items = answer->array(LYUsersKey))
            for (const auto& item : *items)
                if (const vorn::Dictionary* d = item.asDictionary())
                    if (auto user = LYUser::userFromDictionary(*d)) users.push_back(user);
        reply(std::move(users), std::nullopt);
    });
}
