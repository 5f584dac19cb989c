#include "Lobby/LYLoginController.h"

#include "KIP/KIPConnection.h"
#include "Lobby/LobbyKit.h"

LYLoginController& LYLoginController::sharedController() {
    static LYLoginController controller;
    return controller;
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
