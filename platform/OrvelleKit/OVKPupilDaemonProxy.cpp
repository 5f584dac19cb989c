#include "OrvelleKit/OVKPupilDaemonProxy.h"

#include "Foundation/Assert.h"
#include "KIP/KIPConnection.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKCourse.h"
#include "OrvelleKit/OVKCourseInvitation.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKResultObject.h"
#include "Quendle/QNDKIPTransport.h"

#include <algorithm>
#include <mutex>

namespace {

const vorn::Logger& proxyLog() {
    static const vorn::Logger logger("com.quorvin.orvelle", "DaemonProxy");
    return logger;
}

constexpr double kFirstReconnectDelay = 0.5;
constexpr double kLongestReconnectDelay = 30.0;

std::mutex& providerMutex() {
    static std::mutex mutex;
    return mutex;
}
OVKPupilDaemonProxy::TransportProvider& provider() {
    static OVKPupilDaemonProxy::TransportProvider provider;
    return provider;
}

std::shared_ptr<QNDTransport> makeTransport() {
    {
        std::lock_guard lock(providerMutex());
        if (provider()) return provider()();
    }
    return QNDKIPTransport::connectToService(OVKPupilDaemonProxy::kServiceName);
}

}  // namespace

std::shared_ptr<OVKPupilDaemonProxy> OVKPupilDaemonProxy::make() { return std::make_shared<OVKPupilDaemonProxy>(); }

void OVKPupilDaemonProxy::setTransportProvider(TransportProvider transportProvider) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(transportProvider);
}

OVKPupilDaemonProxy::~OVKPupilDaemonProxy() {
    reconnectTimer_.cancel();
    if (session_) {
        session_->setDelegate({});
        session_->invalidate();
    }
}

void OVKPupilDaemonProxy::addObserver(const std::weak_ptr<OVKPupilDaemonProxyObserver>& observer) {
    VORN_ASSERT_MAIN_THREAD();
    observers_.push_back(observer);
}

void OVKPupilDaemonProxy::removeObserver(const OVKPupilDaemonProxyObserver* observer) {
    std::erase_if(observers_, [observer](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == observer;
    });
}

template <class F> void OVKPupilDaemonProxy::forEachObserver(F&& f) {
    auto observers = observers_;  // an observer may add or remove others while called
    for (const auto& weak : observers)
        if (auto observer = weak.lock()) f(*observer);
    std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
}

std::shared_ptr<QNDClientSession> OVKPupilDaemonProxy::makeSession() {
    auto session = QNDClientSession::make();
    session->setDelegate(std::weak_ptr<QNDClientSessionDelegate>(shared_from_this()));
    auto classes = OVKResultObject::registeredClasses();
    classes.add<OVKCourse>().add<OVKUser>().add<OVKCourseInvitation>();
    session->setResultClasses(std::move(classes));
    return session;
}

void OVKPupilDaemonProxy::connect() {
    VORN_ASSERT_MAIN_THREAD();
    invalidated_ = false;
    if (!session_) session_ = makeSession();
    if (session_->isConnected() || session_->state() == QNDClientSession::State::Connecting) return;
    session_->connect(makeTransport());
}

void OVKPupilDaemonProxy::invalidate() {
    invalidated_ = true;
    reconnectTimer_.cancel();
    if (session_) session_->invalidate();
}

std::shared_ptr<QNDClientRequestOperation> OVKPupilDaemonProxy::operationForRequest(std::shared_ptr<vorn::Coding> request) {
    if (!session_) session_ = makeSession();
    return session_->operationForRequest(std::move(request));
}

void OVKPupilDaemonProxy::enqueueOperation(const std::shared_ptr<QNDOperation>& operation) {
    if (!session_) session_ = makeSession();
    session_->enqueueOperation(operation);
}

std::shared_ptr<QNDClientRequestOperation> OVKPupilDaemonProxy::enqueuedOperationForRequest(std::shared_ptr<vorn::Coding> request) {
    auto operation = operationForRequest(std::move(request));
    enqueueOperation(operation);
    return operation;
}

void OVKPupilDaemonProxy::clientSessionDidConnect(QNDClientSession&) {
    reconnectDelay_ = kFirstReconnectDelay;
    proxyLog().info("Connected to %{public}s", kServiceName);
    forEachObserver([this](OVKPupilDaemonProxyObserver& o) { o.daemonProxyDidConnect(*this); });
}

void OVKPupilDaemonProxy::clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name,
                                                              const vorn::Dictionary& userInfo) {
    forEachObserver([&](OVKPupilDaemonProxyObserver& o) { o.daemonProxyDidReceiveNotification(*this, name, userInfo); });
}

void OVKPupilDaemonProxy::clientSessionDidInterrupt(QNDClientSession&, const vorn::Error& error) {
    proxyLog().info("Connection to %{public}s interrupted: %{public}@", kServiceName, error.description());
    forEachObserver([this](OVKPupilDaemonProxyObserver& o) { o.daemonProxyDidDisconnect(*this); });
    scheduleReconnect();
}

void OVKPupilDaemonProxy::clientSessionDidInvalidate(QNDClientSession& session, const vorn::Error& error) {
    if (&session != session_.get() || invalidated_) return;
    // The daemon no longer knows the session (it restarted): start a new one.
    proxyLog().info("Session with %{public}s ended: %{public}@", kServiceName, error.description());
    session_->setDelegate({});
    session_ = makeSession();
    scheduleReconnect();
}

void OVKPupilDaemonProxy::scheduleReconnect() {
    if (invalidated_ || reconnectTimer_.isValid()) return;
    double delay = reconnectDelay_;
    reconnectDelay_ = std::min(reconnectDelay_ * 2, kLongestReconnectDelay);
    std::weak_ptr<OVKPupilDaemonProxy> weak = weak_from_this();
    reconnectTimer_ = vorn::RunLoop::main().after(delay, [weak] {
        if (auto self = weak.lock()) self->reconnect();
    });
}

void OVKPupilDaemonProxy::reconnect() {
    if (invalidated_ || !session_) return;
    if (session_->state() == QNDClientSession::State::Invalidated) session_ = makeSession();
    session_->connect(makeTransport());
}

// --- the configuration interface ---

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
            proxyLog().error("Dropping the answer to %{public}s: the service (pid %d) is not the daemon", operation.c_str(),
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
