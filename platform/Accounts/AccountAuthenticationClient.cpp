#include "Accounts/AccountAuthenticationClient.h"

#include "Accounts/AccountAuthentication.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "KIP/KIPExportedObject.h"
#include "Log/Log.h"

namespace vorn {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.accountauthentication", "Client");
    return logger;
}

// A service that is not there, or not the account server, is an unreachable server.
Error unreachable() { return Error(kAccountErrorDomain, kAccountErrorNoNetwork); }

std::optional<Error> answerError(const Expected<Dictionary>& answer) {
    if (answer) return std::nullopt;
    if (answer.error().domain == kAccountErrorDomain) return answer.error();
    return unreachable();
}

std::shared_ptr<KIPConnection> connect(std::shared_ptr<KIPExportedObject> exported = nullptr) {
    KIPConfiguration configuration;
    configuration.queue = AccountAuthenticationClient::callbackQueue();
    auto connection = KIPConnection::make(kAccountServiceName, 0, configuration);
    if (exported) connection->setExportedObject(std::move(exported));
    connection->resume();
    return connection;
}

bool isTheServer(const std::shared_ptr<KIPConnection>& connection) {
    if (connection->boolValueForEntitlement(kAccountServiceEntitlement)) return true;
    log().error("The account service (pid %d) is not the account server", int(connection->processIdentifier()));
    return false;
}
}  // namespace

std::shared_ptr<DispatchQueue> AccountAuthenticationClient::callbackQueue() {
    static const std::shared_ptr<DispatchQueue> queue = DispatchQueue::makeSerial("com.quorvin.accountauthentication.client");
    return queue;
}

void AccountAuthenticationClient::fetchAuthMode(const std::string& username, std::function<void(std::uint64_t, std::optional<Error>)> reply) {
    auto connection = connect();
    connection->call(kAccountFetchModeOperation, Dictionary{{kAccountUsernameKey, username}}, [connection, reply](Expected<Dictionary> answer) {
        connection->invalidate();
        if (auto error = answerError(answer)) return reply(0, error);
        if (!isTheServer(connection)) return reply(0, unreachable());
        auto mode = answer->number(kAccountModeKey);
        reply(mode && *mode >= 0 ? static_cast<std::uint64_t>(*mode) : 0, std::nullopt);
    });
}

void AccountAuthenticationClient::authenticate(const std::string& username, const SecretData* password, SecondaryInterface secondary,
                                               std::function<void(std::optional<Dictionary>, std::optional<Error>)> reply) {
    auto exported = KIPExportedObject::make();
    exported->handleMessage(kAccountWillBeginSecondaryInterfaceMessage, [secondary](const Dictionary&) {
        if (secondary.willBegin) secondary.willBegin();
    });
    exported->handleMessage(kAccountDidEndSecondaryInterfaceMessage, [secondary](const Dictionary&) {
        if (secondary.didEnd) secondary.didEnd();
    });
    auto connection = connect(exported);
    // First learn who serves the name; the password goes only to the account server.
    auto data = std::make_shared<Data>(password ? password->toData() : Data{});
    bool hasPassword = password != nullptr;
    connection->call(kAccountFetchModeOperation, Dictionary{{kAccountUsernameKey, username}},
                     [connection, username, data, hasPassword, reply](Expected<Dictionary> hello) {
                         auto wipe = [data] { wipeBytes(data->data(), data->size()); };
                         if (auto error = answerError(hello)) {
                             wipe();
                             connection->invalidate();
                             return reply(std::nullopt, error);
                         }
                         if (!isTheServer(connection)) {
                             wipe();
                             connection->invalidate();
                             return reply(std::nullopt, unreachable());
                         }
                         Dictionary args{{kAccountUsernameKey, username}};
                         if (hasPassword) args.set(kAccountPasswordKey, *data);
                         wipe();
                         connection->call(kAccountAuthenticateOperation, std::move(args), [connection, reply](Expected<Dictionary> answer) {
                             connection->invalidate();
                             if (auto error = answerError(answer)) return reply(std::nullopt, error);
                             reply(*answer, std::nullopt);
                         });
                     });
}

void AccountAuthenticationClient::stashRecoveryData(const std::string& username, const Dictionary& recovery,
                                                    std::function<void(std::optional<Error>)> completion) {
    auto connection = connect();
    connection->call(kAccountFetchModeOperation, Dictionary{{kAccountUsernameKey, username}},
                     [connection, username, recovery, completion](Expected<Dictionary> hello) {
                         if (auto error = answerError(hello); error || !isTheServer(connection)) {
                             connection->invalidate();
                             return completion(error ? error : std::optional<Error>(unreachable()));
                         }
                         connection->call(kAccountStashOperation, Dictionary{{kAccountUsernameKey, username}, {kAccountRecoveryKey, recovery}},
                                          [connection, completion](Expected<Dictionary> answer) {
                                              connection->invalidate();
                                              completion(answerError(answer));
                                          });
                     });
}

}  // namespace vorn
