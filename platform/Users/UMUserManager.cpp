#include "Users/UMUserManager.h"

#include "Foundation/Date.h"
#include "Foundation/Immortal.h"
#include "Users/UMStakeholderEndpoint.h"

#include <cmath>
#include <mutex>
#include <unistd.h>

namespace vorn {
namespace {

Error managerError(std::int64_t code, const char* text) {
    return Error(kUserManagerErrorDomain, code, Dictionary{{kLocalizedDescriptionKey, text}});
}

// The wait the manager's back-off table holds for a user, in whole seconds
// (as the manager answers a refused passcode).
double backOffLeft(const Dictionary& d, const std::string& name) {
    const Dictionary* table = d.dictionary("BackOff");
    const Dictionary* record = table ? table->dictionary(name) : nullptr;
    if (!record) return 0;
    const double left = record->real("notBefore").value_or(0) - Date::now().timeIntervalSinceReferenceDate();
    return left > 0 ? std::ceil(left) : 0;
}

std::vector<UMUser> usersOf(const Dictionary& d) {
    std::vector<UMUser> out;
    if (auto users = d.array("Users"))
        for (const auto& u : *users)
            if (auto dict = u.asDictionary())
                if (auto user = UMUser::fromDictionary(*dict)) {
                    user->passcodeBackOffInterval = backOffLeft(d, user->name);
                    out.push_back(*user);
                }
    return out;
}

}  // namespace

std::shared_ptr<UMUserManager> UMUserManager::sharedManager() {
    static std::mutex mutex;
    static std::shared_ptr<UMUserManager> manager;
    std::lock_guard lock(mutex);
    if (!manager) manager = std::make_shared<UMUserManager>(std::make_shared<UMUserManagerState>(UMUserManagerState::defaultPath()));
    return manager;
}

UMUserManager::UMUserManager(std::shared_ptr<UMUserManagerState> state) : state_(std::move(state)) {}

Expected<std::vector<UMUser>> UMUserManager::allUsers() {
    auto d = state_->read();
    if (!d) return makeUnexpected(d.error());
    return usersOf(*d);
}

Expected<UMUser> UMUserManager::currentUser() {
    auto d = state_->read();
    if (!d) return makeUnexpected(d.error());
    auto current = d->number("CurrentUser");
    if (!current) return makeUnexpected(managerError(1, "no current user"));
    for (const auto& u : usersOf(*d))
        if (std::int64_t(u.uid) == *current) return u;
    return makeUnexpected(managerError(1, "no current user"));
}

Expected<std::optional<UMUser>> UMUserManager::loginUser() {
    auto users = allUsers();
    if (!users) return makeUnexpected(users.error());
    for (const auto& u : *users)
        if (u.isLoginUser) return std::optional<UMUser>(u);
    return std::optional<UMUser>();
}

Expected<std::optional<UMUser>> UMUserManager::userWithUID(std::uint32_t uid) {
    auto users = allUsers();
    if (!users) return makeUnexpected(users.error());
    for (const auto& u : *users)
        if (u.uid == uid) return std::optional<UMUser>(u);
    return std::optional<UMUser>();
}

Expected<void> UMUserManager::registerStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder, bool sync,
                                                  const std::string& machServiceName) {
    if (!stakeholder || machServiceName.empty()) return makeUnexpected(managerError(5, "no stakeholder or service name"));
    if (auto r = UMStakeholderEndpoint::publish(machServiceName, stakeholder, sync); !r) return r;
    auto recorded = state_->update([&](Dictionary& d) {
        Array kept;
        if (auto list = d.array("Stakeholders"))
            for (const auto& s : *list)
                if (!s.asDictionary() || s.asDictionary()->string("service") != machServiceName) kept.push_back(s);
        kept.emplace_back(Dictionary{{"service", machServiceName}, {"uid", std::int64_t(::getuid())},
                                     {"pid", std::int64_t(::getpid())}, {"sync", sync}});
        d.set("Stakeholders", std::move(kept));
    });
    if (!recorded) UMStakeholderEndpoint::withdraw(machServiceName);
    return recorded;
}

Expected<void> UMUserManager::registerUserSyncStakeholder(const std::shared_ptr<UMUserSyncStakeholder>& stakeholder,
                                                          const std::string& machServiceName) {
    return registerStakeholder(stakeholder, true, machServiceName);
}

Expected<void> UMUserManager::registerUserSwitchStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder,
                                                            const std::string& machServiceName) {
    return registerStakeholder(stakeholder, false, machServiceName);
}

Expected<void> UMUserManager::unregisterStakeholder(const std::shared_ptr<UMUserSwitchStakeholder>& stakeholder, std::int64_t status,
                                                    const std::string& reason) {
    UMStakeholderEndpoint::withdraw(stakeholder.get());
    const std::int64_t pid = ::getpid();
    return state_->update([&](Dictionary& d) {
        Array kept;
        if (auto list = d.array("Stakeholders"))
            for (const auto& s : *list)
                if (!s.asDictionary() || s.asDictionary()->integer("pid") != pid) kept.push_back(s);
        d.set("Stakeholders", std::move(kept));
        Array log = d.array("Unregistrations") ? *d.array("Unregistrations") : Array{};
        log.emplace_back(Dictionary{{"pid", pid}, {"status", status}, {"reason", reason}});
        d.set("Unregistrations", std::move(log));
    });
}

std::shared_ptr<UMUserSyncTask> UMUserManager::makeUserSyncTask(std::string name, std::string reason, std::string bundleIdentifier) {
    return std::make_shared<UMUserSyncTask>(state_, ::getuid(), std::move(name), std::move(reason), std::move(bundleIdentifier));
}

}  // namespace vorn

// The login window's calls to the manager process.
#include "KIP/KIPConnection.h"
#include "KIP/SystemNotificationCenter.h"
#include "Users/UMStakeholderEndpoint.h"

namespace vorn {

void UMUserManager::callManager(std::string operation, Dictionary arguments, bool carriesSecret,
                                std::function<void(Expected<Dictionary>)> reply) {
    auto connection = KIPConnection::make(kUMUserManagerServiceName, kKIPConnectionPrivileged);
    connection->resume();
    auto finish = [connection, reply](Expected<Dictionary> answer) {
        connection->invalidate();
        reply(std::move(answer));
    };
    if (!carriesSecret) return connection->call(std::move(operation), std::move(arguments), finish);
    // Who answers is known once the socket is set up: ask something harmless first.
    connection->call(kUMPingOperation, {}, [connection, operation, arguments, finish](Expected<Dictionary> pong) mutable {
        if (!pong) return finish(makeUnexpected(pong.error()));
        if (!connection->boolValueForEntitlement(kUserManagerEntitlement)) {
            if (auto* secret = arguments.find(kUMPasscodeKey))
                if (auto* bytes = secret->asData()) wipeBytes(const_cast<std::uint8_t*>(bytes->data()), bytes->size());
            return finish(makeUnexpected(managerError(kUMErrorNotPermitted, "the service is not the user manager")));
        }
        connection->call(std::move(operation), std::move(arguments), finish);
    });
}

namespace {
UMUserManager::Completion errorOnly(UMUserManager::Completion completion) { return completion; }
std::function<void(Expected<Dictionary>)> asCompletion(UMUserManager::Completion completion) {
    return [completion](Expected<Dictionary> answer) {
        if (completion) completion(answer ? std::nullopt : std::optional<Error>(answer.error()));
    };
}
}  // namespace

void UMUserManager::doorveyCheckIn(Completion completion) {
    callManager(kUMDoorveyCheckInOperation, {}, false, asCompletion(errorOnly(std::move(completion))));
}

void UMUserManager::commitChanges(const UMUser& user, Completion completion) {
    callManager(kUMCommitChangesOperation, Dictionary{{kUMUserKey, user.toDictionary()}}, false, asCompletion(std::move(completion)));
}

void UMUserManager::createUser(const UMUser& user, const SecretData& passcode, std::function<void(Expected<UMUser>)> completion) {
    callManager(kUMCreateUserOperation, Dictionary{{kUMUserKey, user.toDictionary()}, {kUMPasscodeKey, passcode.toData()}}, true,
                [completion](Expected<Dictionary> answer) {
                    if (!answer) return completion(makeUnexpected(answer.error()));
                    const Dictionary* record = answer->dictionary(kUMUserKey);
                    auto made = record ? UMUser::fromDictionary(*record) : std::nullopt;
                    if (!made) return completion(makeUnexpected(managerError(2, "the manager answered no user")));
                    completion(*made);
                });
}

void UMUserManager::loadUser(const UMUser& user, const SecretData& passcode, Completion completion) {
    callManager(kUMLoadUserOperation, Dictionary{{kUMUsernameKey, user.name}, {kUMPasscodeKey, passcode.toData()}}, true,
                asCompletion(std::move(completion)));
}

void UMUserManager::deleteUser(const UMUser& user, Completion completion) {
    callManager(kUMDeleteUserOperation, Dictionary{{kUMUsernameKey, user.name}}, false, asCompletion(std::move(completion)));
}

void UMUserManager::disableUser(const UMUser& user, Completion completion) {
    callManager(kUMDisableUserOperation, Dictionary{{kUMUsernameKey, user.name}}, false, asCompletion(std::move(completion)));
}

namespace {
Dictionary switchArguments(const UMUser& user, const SecretData* passcode, Dictionary context, Dictionary preferences) {
    Dictionary args{{kUMUsernameKey, user.name}, {kUMContextKey, std::move(context)}, {kUMPreferencesKey, std::move(preferences)}};
    if (passcode) args.set(kUMPasscodeKey, passcode->toData());
    return args;
}
}  // namespace

void UMUserManager::switchToUser(const UMUser& user, const SecretData* passcode, Dictionary context, Dictionary preferences,
                                 Completion completion) {
    callManager(kUMSwitchToUserOperation, switchArguments(user, passcode, std::move(context), std::move(preferences)),
                passcode != nullptr, asCompletion(std::move(completion)));
}

void UMUserManager::directSwitchToUser(const UMUser& user, const SecretData* passcode, Dictionary context,
                                       Dictionary preferences, Completion completion) {
    callManager(kUMDirectSwitchToUserOperation, switchArguments(user, passcode, std::move(context), std::move(preferences)),
                passcode != nullptr, asCompletion(std::move(completion)));
}

void UMUserManager::switchToLoginUser(Completion completion) {
    callManager(kUMSwitchToLoginUserOperation, {}, false, asCompletion(std::move(completion)));
}

void UMUserManager::switchToLoginUserWithError(const Error& error, Completion completion) {
    callManager(kUMSwitchToLoginUserWithErrorOperation, Dictionary{{kUMErrorKey, error.toDictionary()}}, false,
                asCompletion(std::move(completion)));
}

Dictionary UMUserManager::contextWithSetupData(std::optional<Data> setupData, std::optional<std::string> shortLivedToken,
                                               bool secondaryActionRequired) {
    Dictionary context{{"secondaryActionRequired", secondaryActionRequired}};
    if (setupData) context.set("setupData", std::move(*setupData));
    if (shortLivedToken) context.set("hasShortLivedToken", true);  // the token itself stays with the caller
    return context;
}

Expected<std::int32_t> UMUserManager::registerUserListUpdateObserver(std::function<void()> handler) {
    return SystemNotificationCenter::shared().registerObserver(UMUserListDidUpdateNotificationName, nullptr,
                                                               [handler](const SystemNotification&) { handler(); });
}

bool UMUserManager::isLoginSession() {
    auto user = currentUser();
    return user && user->isLoginUser;
}

std::int64_t UMUserManager::maxNumberOfUsers() {
    auto d = state_->read();
    return d ? d->number("MaxNumberOfUsers").value_or(kUMDefaultMaxNumberOfUsers) : kUMDefaultMaxNumberOfUsers;
}

bool UMUserManager::userExists(const std::string& username) { return userForUsername(username).has_value(); }

std::optional<UMUser> UMUserManager::userForUsername(const std::string& username) {
    auto users = allUsers();
    if (!users) return std::nullopt;
    for (const auto& user : *users)
        if (user.name == username) return user;
    return std::nullopt;
}

}  // namespace vorn
