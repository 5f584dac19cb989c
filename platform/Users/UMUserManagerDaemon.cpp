#include "Users/UMUserManagerDaemon.h"

#include "Foundation/Date.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPListener.h"
#include "KIP/SystemNotificationCenter.h"
#include "Log/Log.h"
#include "Users/UMUserManager.h"

#include <algorithm>
#include <cctype>

namespace vorn {
namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.usermanager", "Manager");
    return logger;
}

Error managerError(std::int64_t code, const char* text) {
    return Error(kUserManagerErrorDomain, code, Dictionary{{kLocalizedDescriptionKey, text}});
}

Array arrayOf(const Dictionary& d, const char* key) { return d.array(key) ? *d.array(key) : Array{}; }

// Operations that change users; the rest only read.
bool isChange(const std::string& operation) {
    return operation != kUMPingOperation;
}

}  // namespace

class UMUserManagerDaemon::Gate final : public KIPListenerDelegate {
public:
    explicit Gate(std::weak_ptr<UMUserManagerDaemon> daemon) : daemon_(std::move(daemon)) {}
    bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& c) override {
        auto daemon = daemon_.lock();
        if (!daemon) return false;
        c->setExportedObject(daemon->exported_);
        c->resume();
        return true;
    }

private:
    std::weak_ptr<UMUserManagerDaemon> daemon_;
};

std::shared_ptr<UMUserManagerDaemon> UMUserManagerDaemon::make(std::shared_ptr<UMUserManagerState> state,
                                                               std::shared_ptr<UMPasscodeVerifier> verifier,
                                                               std::vector<double> backOffIntervals) {
    if (!verifier) verifier = std::make_shared<UMPasscodeVerifier>();
    std::shared_ptr<UMUserManagerDaemon> daemon(
        new UMUserManagerDaemon(std::move(state), std::move(verifier), std::move(backOffIntervals)));
    std::weak_ptr<UMUserManagerDaemon> weak = daemon;
    daemon->exported_ = KIPExportedObject::make();
    for (const char* operation : {kUMPingOperation, kUMDoorveyCheckInOperation, kUMCommitChangesOperation,
                                  kUMCreateUserOperation, kUMLoadUserOperation, kUMDeleteUserOperation,
                                  kUMDisableUserOperation, kUMSwitchToUserOperation, kUMDirectSwitchToUserOperation,
                                  kUMSwitchToLoginUserOperation, kUMSwitchToLoginUserWithErrorOperation}) {
        daemon->exported_->handle(operation, [weak, operation](const Dictionary& args, KIPReply reply) {
            auto self = weak.lock();
            if (!self) return reply(makeUnexpected(managerError(5, "the manager is going away")));
            auto connection = KIPConnection::current();
            if (isChange(operation) && (!connection || !connection->boolValueForEntitlement(kUMLoginWindowEntitlement))) {
                log().error("Refusing %{public}s from pid %d: it lacks %{public}s", operation,
                            connection ? int(connection->processIdentifier()) : 0, kUMLoginWindowEntitlement);
                return reply(makeUnexpected(managerError(5, "not permitted")));
            }
            reply(self->perform(operation, args));
        });
    }
    daemon->gate_ = std::make_shared<Gate>(weak);
    daemon->listener_ = KIPListener::make(kUMUserManagerServiceName);
    daemon->listener_->setDelegate(daemon->gate_);
    return daemon;
}

UMUserManagerDaemon::UMUserManagerDaemon(std::shared_ptr<UMUserManagerState> state,
                                         std::shared_ptr<UMPasscodeVerifier> verifier, std::vector<double> backOffIntervals)
    : state_(std::move(state)),
      verifier_(std::move(verifier)),
      backOff_(std::move(backOffIntervals), [] { return Date::now().timeIntervalSinceReferenceDate(); }) {}

UMUserManagerDaemon::~UMUserManagerDaemon() { invalidate(); }

std::optional<Error> UMUserManagerDaemon::resume() { return listener_->resume(); }

void UMUserManagerDaemon::invalidate() {
    if (listener_) listener_->invalidate();
}

void UMUserManagerDaemon::userListChanged() {
    if (auto e = SystemNotificationCenter::shared().post(UMUserListDidUpdateNotificationName))
        log().error("Cannot announce the user list: %@", *e);
}

namespace {

std::optional<Dictionary> findUser(const Dictionary& state, const std::string& name) {
    for (const auto& u : arrayOf(state, "Users"))
        if (const Dictionary* d = u.asDictionary(); d && d->string("name") == name) return *d;
    return std::nullopt;
}

Expected<std::string> nameArgument(const Dictionary& args) {
    auto name = args.string(kUMUsernameKey);
    if (!name || !UMUser::isAcceptableUsername(*name)) return makeUnexpected(managerError(2, "invalid user name"));
    return *name;
}

}  // namespace

Expected<Dictionary> UMUserManagerDaemon::createUser(const Dictionary& args) {
    const Dictionary* record = args.dictionary(kUMUserKey);
    auto passcode = args.data(kUMPasscodeKey);
    if (!record || !record->string("name") || !UMUser::isAcceptableUsername(*record->string("name")))
        return makeUnexpected(managerError(2, "invalid user name"));
    const std::string name = *record->string("name");
    std::optional<Error> failure;
    UMUser made;
    auto updated = state_->update([&](Dictionary& d) {
        Array users = arrayOf(d, "Users");
        std::int64_t limit = d.number("MaxNumberOfUsers").value_or(kUMDefaultMaxNumberOfUsers);
        std::uint32_t next = 501;
        for (const auto& u : users)
            if (const Dictionary* e = u.asDictionary()) {
                if (e->string("name") == name) failure = managerError(18, "the user exists");
                next = std::max<std::uint32_t>(next, std::uint32_t(e->integer("uid")) + 1);
            }
        if (failure) return;
        std::int64_t devices = std::count_if(users.begin(), users.end(), [](const Value& u) {
            return u.asDictionary() && !u.asDictionary()->boolValue("isLoginUser");
        });
        if (devices >= limit) {
            failure = managerError(kUMErrorUserLimitReached, "user limit reached");
            return;
        }
        Dictionary entry = *record;
        entry.set("uid", std::int64_t(next));
        entry.set("isLoginUser", false);
        auto user = UMUser::fromDictionary(entry);
        if (!user) {
            failure = managerError(2, "invalid user");
            return;
        }
        made = *user;
        users.push_back(Value(made.toDictionary()));
        d.set("Users", std::move(users));
    });
    if (!updated) return makeUnexpected(updated.error());
    if (failure) return makeUnexpected(*failure);
    if (passcode) {
        SecretData secret(*passcode);
        std::fill(passcode->begin(), passcode->end(), 0);
        if (auto stored = verifier_->setPasscode(name, secret); !stored) return makeUnexpected(stored.error());
    }
    log().notice("Created user %{public}s (uid %u)", name.c_str(), made.uid);
    userListChanged();
    return Dictionary{{kUMUserKey, made.toDictionary()}};
}

Expected<Dictionary> UMUserManagerDaemon::authenticate(const std::string& name, const Dictionary& args) {
    auto passcode = args.data(kUMPasscodeKey);
    if (!passcode) return makeUnexpected(managerError(2, "no passcode"));
    SecretData secret(*passcode);
    std::fill(passcode->begin(), passcode->end(), 0);
    auto current = state_->read();
    if (!current) return makeUnexpected(current.error());
    if (!findUser(*current, name)) return makeUnexpected(managerError(17, "no such user"));
    const Dictionary* all = current->dictionary("BackOff");
    Dictionary record = all && all->dictionary(name) ? *all->dictionary(name) : Dictionary{};
    if (auto refusal = backOff_.refusal(record)) return makeUnexpected(*refusal);
    std::optional<Error> failure;
    if (verifier_->verify(name, secret)) backOff_.recordSuccess(record);
    else failure = backOff_.recordFailure(record);
    auto updated = state_->update([&](Dictionary& d) {
        Dictionary table = d.dictionary("BackOff") ? *d.dictionary("BackOff") : Dictionary{};
        if (record.empty()) table.erase(name);
        else table.set(name, record);
        d.set("BackOff", std::move(table));
    });
    if (!updated) return makeUnexpected(updated.error());
    if (failure) {
        log().notice("Wrong passcode for %{public}s (failure %lld)", name.c_str(), static_cast<long long>(record.integer("failures")));
        return makeUnexpected(*failure);
    }
    return Dictionary{};
}

Expected<Dictionary> UMUserManagerDaemon::recordSwitch(const std::string& kind, std::optional<std::uint32_t> uid,
                                                       const Dictionary& args) {
    auto updated = state_->update([&](Dictionary& d) {
        std::optional<std::uint32_t> target = uid;
        if (!target)
            for (const auto& u : arrayOf(d, "Users"))
                if (const Dictionary* e = u.asDictionary(); e && e->boolValue("isLoginUser")) target = std::uint32_t(e->integer("uid"));
        Dictionary entry{{"kind", kind}, {"date", Date::now()}};
        if (target) {
            entry.set("uid", std::int64_t(*target));
            d.set("CurrentUser", std::int64_t(*target));
        }
        if (const Dictionary* context = args.dictionary(kUMContextKey)) entry.set("context", *context);
        if (const Dictionary* preferences = args.dictionary(kUMPreferencesKey)) entry.set("preferences", *preferences);
        if (const Dictionary* error = args.dictionary(kUMErrorKey)) entry.set("error", *error);
        Array switches = arrayOf(d, "Switches");
        switches.push_back(Value(std::move(entry)));
        d.set("Switches", std::move(switches));
    });
    if (!updated) return makeUnexpected(updated.error());
    log().notice("Switch recorded: %{public}s", kind.c_str());
    return Dictionary{};
}

Expected<Dictionary> UMUserManagerDaemon::perform(const std::string& operation, const Dictionary& args) {
    if (operation == kUMPingOperation) return Dictionary{};
    if (operation == kUMDoorveyCheckInOperation) {
        auto updated = state_->update([](Dictionary& d) { d.set("LoginWindowCheckIn", Date::now()); });
        if (!updated) return makeUnexpected(updated.error());
        return Dictionary{};
    }
    if (operation == kUMCreateUserOperation) return createUser(args);
    if (operation == kUMSwitchToLoginUserOperation) return recordSwitch("switchToLoginUser", std::nullopt, args);
    if (operation == kUMSwitchToLoginUserWithErrorOperation) return recordSwitch("switchToLoginUserWithError", std::nullopt, args);
    if (operation == kUMCommitChangesOperation) {
        const Dictionary* record = args.dictionary(kUMUserKey);
        auto user = record ? UMUser::fromDictionary(*record) : std::nullopt;
        if (!user || !UMUser::isAcceptableUsername(user->name)) return makeUnexpected(managerError(2, "invalid user"));
        bool found = false;
        auto updated = state_->update([&](Dictionary& d) {
            Array users = arrayOf(d, "Users");
            for (auto& u : users)
                if (const Dictionary* e = u.asDictionary(); e && e->integer("uid") == std::int64_t(user->uid) && e->string("name") == user->name) {
                    u = Value(user->toDictionary());
                    found = true;
                }
            d.set("Users", std::move(users));
        });
        if (!updated) return makeUnexpected(updated.error());
        if (!found) return makeUnexpected(managerError(17, "no such user"));
        userListChanged();
        return Dictionary{};
    }

    auto name = nameArgument(args);
    if (!name) return makeUnexpected(name.error());
    auto state = state_->read();
    if (!state) return makeUnexpected(state.error());
    auto existing = findUser(*state, *name);
    if (!existing) return makeUnexpected(managerError(17, "no such user"));
    const auto uid = std::uint32_t(existing->integer("uid"));

    if (operation == kUMLoadUserOperation) return authenticate(*name, args);
    if (operation == kUMSwitchToUserOperation || operation == kUMDirectSwitchToUserOperation) {
        if (args.contains(kUMPasscodeKey))
            if (auto checked = authenticate(*name, args); !checked) return checked;
        return recordSwitch(operation, uid, args);
    }
    if (operation == kUMDeleteUserOperation || operation == kUMDisableUserOperation) {
        const bool remove = operation == kUMDeleteUserOperation;
        auto updated = state_->update([&](Dictionary& d) {
            Array users;
            for (auto u : arrayOf(d, "Users")) {
                Dictionary* e = u.asDictionary();
                if (e && e->string("name") == *name) {
                    if (remove) continue;
                    e->set("isDisabled", true);
                }
                users.push_back(std::move(u));
            }
            d.set("Users", std::move(users));
        });
        if (!updated) return makeUnexpected(updated.error());
        if (remove)
            if (auto removed = verifier_->removePasscode(*name); !removed) log().error("Cannot remove a password: %@", removed.error());
        log().notice("%{public}s %{public}s", remove ? "Deleted" : "Disabled", name->c_str());
        userListChanged();
        return Dictionary{};
    }
    return makeUnexpected(managerError(2, "unknown operation"));
}

}  // namespace vorn
