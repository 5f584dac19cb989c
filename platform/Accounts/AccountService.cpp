#include "Accounts/AccountService.h"

#include "Accounts/AccountAuthentication.h"
#include "Accounts/AccountStore.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UUID.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPExportedObject.h"
#include "KIP/KIPListener.h"
#include "Log/Log.h"

#include <algorithm>

namespace vorn {

namespace {
const Logger& log() {
    static const Logger logger("com.quorvin.lobbyd", "Accounts");
    return logger;
}

Error accountError(std::int64_t code, std::string message = {}) {
    Dictionary info;
    if (!message.empty()) info.set(kLocalizedDescriptionKey, std::move(message));
    return Error(kAccountErrorDomain, code, std::move(info));
}

Error incorrect() { return accountError(kAccountErrorIncorrectCredentials, "Your account name or password is incorrect."); }
}  // namespace

class AccountService::Gate final : public KIPListenerDelegate {
public:
    explicit Gate(std::weak_ptr<AccountService> service) : service_(std::move(service)) {}
    bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& c) override {
        auto service = service_.lock();
        if (!service || (!c->boolValueForEntitlement(kAccountCallerEntitlement) && !c->boolValueForEntitlement(kAccountToolEntitlement))) {
            log().error("Refusing pid %d: it may not use the account service", int(c->processIdentifier()));
            return false;
        }
        c->setExportedObject(service->object_);
        c->resume();
        return true;
    }

private:
    std::weak_ptr<AccountService> service_;
};

std::shared_ptr<AccountService> AccountService::make() {
    std::shared_ptr<AccountService> service(new AccountService());
    service->setUp();
    return service;
}

AccountService::~AccountService() { invalidate(); }

Error AccountService::scriptedError(const Dictionary& script) {
    std::int64_t code = script.integer("error");
    Error error = accountError(code, script.string("errorMessage").value_or(""));
    if (auto ec = script.number("ec")) {
        Error underlying("com.quorvin.accountserver", *ec, Dictionary{{"Status", Dictionary{{"ec", *ec}}}});
        error.userInfo.set(kUnderlyingErrorKey, underlying.toDictionary());
    }
    return error;
}

Expected<Dictionary> AccountService::responseForAccount(const std::string& name, const Dictionary& script) {
    Dictionary response;
    response.set(kAccountSecurityLevelKey, script.number("securityLevel").value_or(5));
    if (auto identifier = script.string("alternateIdentifier"); identifier && !identifier->empty())
        response.set(kAccountAlternateIdentifierKey, *identifier);
    if (script.boolean("token").value_or(true)) response.set(kAccountShortLivedTokenKey, UUID::random().uuidString());
    for (const char* key : {"firstName", "lastName"})
        if (auto text = script.string(key)) response.set(key, *text);
    if (script.boolValue("audit")) response.set(kAccountAuditLoginKey, true);
    if (script.boolValue("passcodeResetRequired")) response.set(kAccountPasscodeResetRequiredKey, true);
    if (script.integer("mode") == 2) response.set(kAccountServerInterfaceRequiredKey, true);
    if (const Dictionary* info = script.dictionary("configurationInfo")) response.set(kAccountConfigurationInfoKey, *info);
    log().info("Answering for %{private}@", name);
    return response;
}

void AccountService::answer(KIPReply reply, Expected<Dictionary> result, double delay) {
    if (delay <= 0) return reply(std::move(result));
    RunLoop::main().after(std::min(delay, 600.0), [reply, result] { reply(result); });
}

void AccountService::setUp() {
    std::weak_ptr<AccountService> weak = weak_from_this();
    object_ = KIPExportedObject::make();
    auto callerOnly = [] {
        auto c = KIPConnection::current();
        return c && c->boolValueForEntitlement(kAccountCallerEntitlement);
    };
    object_->handle(kAccountFetchModeOperation, [callerOnly](const Dictionary& args, KIPReply reply) {
        if (!callerOnly()) return reply(makeUnexpected(accountError(kAccountErrorServerRejected)));
        auto name = args.string(kAccountUsernameKey);
        if (!name) return reply(makeUnexpected(incorrect()));
        auto script = AccountStore().account(*name);
        // An unknown name is answered like a password account: the server tells nothing more.
        std::int64_t mode = script ? script->number("mode").value_or(1) : 1;
        reply(Dictionary{{kAccountModeKey, mode}});
    });
    object_->handle(kAccountAuthenticateOperation, [weak, callerOnly](const Dictionary& args, KIPReply reply) {
        auto self = weak.lock();
        if (!self || !callerOnly()) return reply(makeUnexpected(accountError(kAccountErrorServerRejected)));
        auto name = args.string(kAccountUsernameKey);
        if (!name) return reply(makeUnexpected(incorrect()));
        AccountStore store;
        auto script = store.account(*name);
        if (!script) return self->answer(reply, makeUnexpected(incorrect()), 0);
        double delay = script->real("delay").value_or(0);
        if (script->integer("error") != 0) return self->answer(reply, makeUnexpected(scriptedError(*script)), delay);
        if (script->integer("mode") == 2) {
            // The service's own interface: the student finishes or cancels it there (a tool stands in).
            auto caller = KIPConnection::current();
            if (auto earlier = self->secondary_.find(*name); earlier != self->secondary_.end())
                earlier->second.reply(makeUnexpected(accountError(kAccountErrorUserCancelled)));
            self->secondary_[*name] = Pending{caller, reply};
            caller->send(kAccountWillBeginSecondaryInterfaceMessage, Dictionary{{kAccountUsernameKey, *name}});
            log().notice("Showing the secondary interface for %{private}@", *name);
            return;
        }
        auto password = args.data(kAccountPasswordKey);
        SecretData secret = password ? SecretData(*password) : SecretData();
        if (password) wipeBytes(password->data(), password->size());
        if (!password || !store.verifyPassword(*name, secret)) return self->answer(reply, makeUnexpected(incorrect()), delay);
        self->answer(reply, responseForAccount(*name, *script), delay);
    });
    object_->handle(kAccountEndSecondaryInterfaceOperation, [weak](const Dictionary& args, KIPReply reply) {
        auto self = weak.lock();
        auto c = KIPConnection::current();
        if (!self || !c || !c->boolValueForEntitlement(kAccountToolEntitlement))
            return reply(makeUnexpected(accountError(kAccountErrorServerRejected)));
        auto name = args.string(kAccountUsernameKey).value_or("");
        auto pending = self->secondary_.find(name);
        if (pending == self->secondary_.end()) return reply(makeUnexpected(accountError(kAccountErrorServerRejected, "No interface shows")));
        Pending waiting = pending->second;
        self->secondary_.erase(pending);
        if (auto caller = waiting.caller.lock()) caller->send(kAccountDidEndSecondaryInterfaceMessage, Dictionary{{kAccountUsernameKey, name}});
        auto script = AccountStore().account(name);
        if (args.string(kAccountOutcomeKey) == "finish" && script)
            waiting.reply(responseForAccount(name, *script));
        else
            waiting.reply(makeUnexpected(accountError(kAccountErrorUserCancelled)));
        reply(Dictionary{});
    });
    object_->handle(kAccountStashOperation, [callerOnly](const Dictionary& args, KIPReply reply) {
        if (!callerOnly()) return reply(makeUnexpected(accountError(kAccountErrorServerRejected)));
        auto name = args.string(kAccountUsernameKey);
        const Dictionary* recovery = args.dictionary(kAccountRecoveryKey);
        if (!name || !recovery) return reply(makeUnexpected(accountError(kAccountErrorServerRejected)));
        auto credential = recovery->data(kRecoveryManagedCredentialKey);
        if (!credential) return reply(Dictionary{});  // nothing to keep
        SecretData secret(*credential);
        wipeBytes(credential->data(), credential->size());
        if (auto stashed = AccountStore().stash(*name, secret); !stashed) return reply(makeUnexpected(stashed.error()));
        reply(Dictionary{});
    });
    gate_ = std::make_shared<Gate>(weak);
    listener_ = KIPListener::make(kAccountServiceName);
    listener_->setDelegate(gate_);
}

std::optional<Error> AccountService::resume() { return listener_->resume(); }

void AccountService::invalidate() {
    if (listener_) listener_->invalidate();
    for (auto& [name, pending] : secondary_) pending.reply(makeUnexpected(accountError(kAccountErrorUserCancelled)));
    secondary_.clear();
}

}  // namespace vorn
