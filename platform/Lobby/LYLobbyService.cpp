#include "Lobby/LYLobbyService.h"

#include "Foundation/Date.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "KIP/KIPListener.h"
#include "Lobby/LYClassConfiguration.h"
#include "Lobby/LYError.h"
#include "Lobby/LobbyKit.h"
#include "Log/Log.h"

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.lobbyd", "Default");
    return logger;
}

constexpr std::size_t kMaxRecentUsers = 12;

// The argument under key when it is absent or of the wanted type; nullopt when it has another type.
template <class Check>
bool argumentIs(const vorn::Dictionary& args, const char* key, Check check) {
    const vorn::Value* v = args.find(key);
    return !v || check(*v);
}

}  // namespace

class LYLobbyService::Gate final : public vorn::KIPListenerDelegate {
public:
    Gate(std::weak_ptr<LYLobbyService> service, const char* entitlement, bool window)
        : service_(std::move(service)), entitlement_(entitlement), window_(window) {}
    bool shouldAcceptNewConnection(vorn::KIPListener&, const std::shared_ptr<vorn::KIPConnection>& c) override {
        auto service = service_.lock();
        if (!service || !c->boolValueForEntitlement(entitlement_)) {
            log().error("Refusing pid %d: it lacks %{public}s", int(c->processIdentifier()), entitlement_);
            return false;
        }
        c->setExportedObject(window_ ? service->windowObject_ : service->clientObject_);
        if (window_) {
            std::weak_ptr<LYLobbyService> weak = service_;
            std::weak_ptr<vorn::KIPConnection> weakConnection = c;
            c->setInvalidationHandler([weak, weakConnection] {
                auto self = weak.lock();
                auto connection = weakConnection.lock();
                if (self && self->window_ && self->window_ == connection) {
                    log().notice("The login window went away");
                    self->window_.reset();
                }
            });
        }
        c->resume();
        return true;
    }

private:
    std::weak_ptr<LYLobbyService> service_;
    const char* entitlement_;
    bool window_;
};

std::shared_ptr<LYLobbyService> LYLobbyService::make() {
    std::shared_ptr<LYLobbyService> service(new LYLobbyService());
    service->setUp();
    return service;
}

LYLobbyService::~LYLobbyService() { invalidate(); }

std::string LYLobbyService::recentUsersPath() { return vorn::VornRoot::systemFolder() + "/Library/Lobby/RecentUsers.plist"; }

vorn::Array LYLobbyService::recentUsers() const {
    auto value = vorn::readPropertyListFile(recentUsersPath());
    if (!value || !value->isArray()) return {};
    vorn::Array out;
    for (const auto& item : *value->asArray())
        if (item.isDictionary()) out.push_back(item);
    return out;
}

void LYLobbyService::noteRecentUser(const std::string& identifier, const std::string& username) {
    vorn::Array users = recentUsers();
    std::erase_if(users, [&](const vorn::Value& v) {
        const vorn::Dictionary* d = v.asDictionary();
        return d && ((!identifier.empty() && d->string("identifier") == identifier) ||
                     (!username.empty() && d->string("username") == username));
    });
    vorn::Dictionary entry{{"identifier", identifier}, {"username", username}, {"lastLoginDate", vorn::Date::now()}};
    users.insert(users.begin(), vorn::Value(std::move(entry)));
    if (users.size() > kMaxRecentUsers) users.resize(kMaxRecentUsers);
    const std::string folder = vorn::VornRoot::systemFolder() + "/Library/Lobby";
    if (auto made = vorn::VornRoot::ensureFolder(folder, 0700); !made) return log().error("Cannot keep recent users: %@", made.error());
    if (auto written = vorn::writePropertyListFile(recentUsersPath(), vorn::Value(std::move(users)), vorn::PropertyListFormat::Binary, 0600);
        !written)
        log().error("Cannot keep recent users: %@", written.error());
}

void LYLobbyService::windowCheckedIn(const std::shared_ptr<vorn::KIPConnection>& connection) {
    if (window_ && window_ != connection) window_->invalidate();
    window_ = connection;
    log().notice("The login window checked in (pid %d)", int(connection->processIdentifier()));
    connection->send(LYCheckedInWithLobbyDMessage);
}

void LYLobbyService::setUp() {
    std::weak_ptr<LYLobbyService> weak = weak_from_this();
    windowObject_ = vorn::KIPExportedObject::make();
    windowObject_->handleMessage(LYDoorveyCheckedInMessage, [weak](const vorn::Dictionary&) {
        if (auto self = weak.lock())
            if (auto connection = vorn::KIPConnection::current()) self->windowCheckedIn(connection);
    });
    windowObject_->handleMessage(LYUserSwitchTestCancelledMessage,
                                 [](const vorn::Dictionary&) { log().notice("The user-switch test was cancelled"); });

    clientObject_ = vorn::KIPExportedObject::make();
    clientObject_->handle(LYStatusOperation, [weak](const vorn::Dictionary&, vorn::KIPReply reply) {
        auto self = weak.lock();
        reply(vorn::Dictionary{{LYCheckedInKey, self && self->hasCheckedInWindow()}});
    });
    clientObject_->handle(LYRecentUsersOperation, [weak](const vorn::Dictionary&, vorn::KIPReply reply) {
        auto self = weak.lock();
        reply(vorn::Dictionary{{LYUsersKey, self ? self->recentUsers() : vorn::Array{}}});
    });

    // Passes a client call to the window; the window's completion error is the answer.
    auto forward = [weak](const char* operation, vorn::Dictionary args, vorn::KIPReply reply,
                          std::function<void()> onSuccess) {
        auto self = weak.lock();
        if (!self || !self->window_) return reply(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeNoLoginWindow)));
        self->window_->call(operation, std::move(args), [reply, onSuccess](vorn::Expected<vorn::Dictionary> answer) {
            if (!answer) return reply(vorn::makeUnexpected(answer.error()));
            if (onSuccess) onSuccess();
            reply(vorn::Dictionary{});
        });
    };
    auto isString = [](const vorn::Value& v) { return v.isString(); };
    auto isData = [](const vorn::Value& v) { return v.isData(); };

    clientObject_->handle(LYChooseUserClientOperation, [weak, forward, isString, isData](const vorn::Dictionary& args, vorn::KIPReply reply) {
        if (!argumentIs(args, LYStudentIdentifierKey, isString) || !argumentIs(args, LYClassIdentifierKey, isString) ||
            !argumentIs(args, LYPasswordKey, isData))
            return reply(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeClassNotFound)));
        std::string student = args.string(LYStudentIdentifierKey).value_or("");
        bool withPassword = args.contains(LYPasswordKey);
        forward(LYChooseUserOperation, args, reply, [weak, student, withPassword] {
            if (auto self = weak.lock(); self && withPassword && !student.empty()) self->noteRecentUser(student, {});
        });
    });
    clientObject_->handle(LYLoginAccountOperation, [weak, forward, isString, isData](const vorn::Dictionary& args, vorn::KIPReply reply) {
        if (!args.string(LYQuorvinIDKey) || !argumentIs(args, LYQuorvinIDKey, isString) || !argumentIs(args, LYPasswordKey, isData))
            return reply(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeStudentNotFound)));
        std::string name = *args.string(LYQuorvinIDKey);
        vorn::Dictionary out = args;
        out.set(LYLocalLoginOnlyKey, args.boolValue(LYLocalLoginOnlyKey));
        forward(LYLoginQuorvinIDOperation, std::move(out), reply, [weak, name] {
            if (auto self = weak.lock()) self->noteRecentUser({}, name);
        });
    });
    clientObject_->handle(LYSaveConfigurationOperation, [forward](const vorn::Dictionary& args, vorn::KIPReply reply) {
        vorn::Dictionary out;
        if (auto raw = args.data(LYClassConfigurationKey)) {
            out.set(LYClassConfigurationKey, std::move(*raw));  // already an archive: passed on as given
        } else if (const vorn::Dictionary* d = args.dictionary(LYConfigurationDictionaryKey)) {
            auto archived = LYClassConfiguration(*d).archivedData();
            if (!archived) return reply(vorn::makeUnexpected(archived.error()));
            out.set(LYClassConfigurationKey, std::move(*archived));
        }
        forward(LYSaveClassConfigurationOperation, std::move(out), reply, {});
    });
    auto testMessage = [weak](const char* message) {
        return [weak, message](const vorn::Dictionary&, vorn::KIPReply reply) {
            auto self = weak.lock();
            if (!self || !self->window_) return reply(vorn::makeUnexpected(LYError::errorWithCode(LYErrorCodeNoLoginWindow)));
            self->window_->send(message);
            reply(vorn::Dictionary{});
        };
    };
    clientObject_->handle(LYTestDonePopupOperation, testMessage(LYPresentUserSwitchTestDonePopupMessage));
    clientObject_->handle(LYTestShowIndicatorOperation, testMessage(LYPresentUserSwitchTestOngoingIndicatorMessage));
    clientObject_->handle(LYTestHideIndicatorOperation, testMessage(LYHideUserSwitchTestOngoingIndicatorMessage));

    windowGate_ = std::make_shared<Gate>(weak, LYDoorveyEntitlement, true);
    clientGate_ = std::make_shared<Gate>(weak, LYClientEntitlement, false);
    windowListener_ = vorn::KIPListener::make(LYLobbyDaemonDoorveyServiceName);
    windowListener_->setDelegate(windowGate_);
    clientListener_ = vorn::KIPListener::make(LYLobbyDaemonServiceName);
    clientListener_->setDelegate(clientGate_);
}

std::optional<vorn::Error> LYLobbyService::resume() {
    if (auto e = windowListener_->resume()) return e;
    return clientListener_->resume();
}

void LYLobbyService::invalidate() {
    if (windowListener_) windowListener_->invalidate();
    if (clientListener_) clientListener_->invalidate();
    if (window_) window_->invalidate();
    window_.reset();
}
