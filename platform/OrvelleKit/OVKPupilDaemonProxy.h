// The settings pane's connection to the student daemon: a task session over
// KIP to "com.quorvin.pupild" that carries requests and brings the daemon's
// session notifications back to its observers.
//
//   auto proxy = OVKPupilDaemonProxy::make();
//   proxy->addObserver(weak_from_this());         // held weakly
//   proxy->connect();
//   auto op = proxy->enqueuedOperationForRequest(std::make_shared<OVKFetchCoursesRequest>());
//   op->addTarget(weak_from_this(), [](QNDOperation& op) { ... }, QNDOperationEventFinished);
//
// After an interruption (the daemon restarted) the proxy reconnects with a
// growing back-off and reports daemonProxyDidConnect again, so observers
// refresh. Main thread only; observers are called on the main thread.
//
// The class calls reach the daemon's configuration interface instead (the
// login window's way; peers holding "com.quorvin.pupild.configuration"): each
// makes one KIP call and answers on the framework's callback queue, never on
// the caller's.
//
//   OVKPupilDaemonProxy::fetchConfiguration([](std::optional<Dictionary> c, std::optional<Error> e) { ... });
//
// Their answer is taken only from a service that holds
// OVKPupilDaemonEntitlement: any other program listening under the name gets
// OrvelleKit error OVKErrorCodeDaemonNotTrusted and its answer is dropped.
// Transport failures reach the caller as their KIP errors.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"
#include "Foundation/Value.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* OVKPupilDaemonServiceName = "com.quorvin.pupild";
inline constexpr const char* OVKPupilDaemonEntitlement = "com.quorvin.pupild.daemon";
inline constexpr std::int64_t OVKErrorCodeDaemonNotTrusted = 9;

class OVKPupilDaemonProxy;

class OVKPupilDaemonProxyObserver {
public:
    virtual ~OVKPupilDaemonProxyObserver() = default;
    virtual void daemonProxyDidConnect(OVKPupilDaemonProxy&) {}
    virtual void daemonProxyDidDisconnect(OVKPupilDaemonProxy&) {}
    virtual void daemonProxyDidReceiveNotification(OVKPupilDaemonProxy&, const std::string& /*name*/,
                                                   const vorn::Dictionary& /*userInfo*/) {}
};

class OVKPupilDaemonProxy : public std::enable_shared_from_this<OVKPupilDaemonProxy>, public QNDClientSessionDelegate {
public:
    using TransportProvider = std::function<std::shared_ptr<QNDTransport>()>;
    static constexpr const char* kServiceName = OVKPupilDaemonServiceName;
    using DictionaryReply = std::function<void(std::optional<vorn::Dictionary>, std::optional<vorn::Error>)>;
    using Completion = std::function<void(std::optional<vorn::Error>)>;

    // The configuration interface's calls.
    static void fetchConfiguration(DictionaryReply reply);
    static void setActiveStudentIdentifier(std::optional<std::string> identifier, Completion completion);
    static void studentDidAuthenticate(vorn::Dictionary student, Completion completion);
    static void fetchResourceFromURL(std::string url, std::function<void(std::optional<vorn::Data>, std::optional<vorn::Error>)> reply);
    // The queue their answers arrive on.
    static std::shared_ptr<vorn::DispatchQueue> callbackQueue();

    static std::shared_ptr<OVKPupilDaemonProxy> make();
    // Where new proxies connect: KIP to the daemon's service by default; an
    // in-process client (a test, a demo with the daemon in-process) gives another.
    static void setTransportProvider(TransportProvider provider);
    ~OVKPupilDaemonProxy() override;

    void addObserver(const std::weak_ptr<OVKPupilDaemonProxyObserver>& observer);
    void removeObserver(const OVKPupilDaemonProxyObserver* observer);
    void connect();
    void invalidate();
    bool isConnected() const { return session_ && session_->isConnected(); }
    // Delay before the next reconnection attempt (0.5 s, doubling to 30 s).
    double reconnectDelay() const { return reconnectDelay_; }

    std::shared_ptr<QNDClientRequestOperation> operationForRequest(std::shared_ptr<vorn::Coding> request);
    void enqueueOperation(const std::shared_ptr<QNDOperation>& operation);
    std::shared_ptr<QNDClientRequestOperation> enqueuedOperationForRequest(std::shared_ptr<vorn::Coding> request);

    void clientSessionDidConnect(QNDClientSession&) override;
    void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name, const vorn::Dictionary& userInfo) override;
    void clientSessionDidInterrupt(QNDClientSession&, const vorn::Error&) override;
    void clientSessionDidInvalidate(QNDClientSession&, const vorn::Error&) override;

    OVKPupilDaemonProxy() = default;  // use make()

private:
    static void call(const std::string& operation, vorn::Dictionary arguments,
                     std::function<void(vorn::Expected<vorn::Dictionary>)> reply);
    std::shared_ptr<QNDClientSession> makeSession();
    void scheduleReconnect();
    void reconnect();
    template <class F> void forEachObserver(F&& f);

    std::shared_ptr<QNDClientSession> session_;
    std::vector<std::weak_ptr<OVKPupilDaemonProxyObserver>> observers_;
    vorn::TimerHandle reconnectTimer_;
    double reconnectDelay_ = 0.5;
    bool invalidated_ = false;
};
