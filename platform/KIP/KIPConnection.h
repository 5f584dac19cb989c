// A KIP connection: one end of a Unix stream socket to a named service at
// <root>/run/<service-name>, carrying length-prefixed binary property lists.
// Both ends can call the other's exported operations and send one-way
// messages. A client connection is made here; server-side connections come
// from a KIPListener.
//
//   auto connection = KIPConnection::make("com.quorvin.pupild");
//   connection->setInterruptionHandler([] { /* the service went away; next call reconnects */ });
//   connection->setInvalidationHandler([] { /* dead for good: refused, missing, invalidated */ });
//   connection->resume();
//   connection->call("fetchConfigurationType", {}, [](Expected<Dictionary> reply) {
//       if (!reply) return log.error("fetch failed: %@", reply.error());
//       use(reply->integer("type"));
//   });
//
// Threads: the socket is served on a run loop (the main one unless the
// configuration names another; it must outlive the connection); replies,
// handlers and exported operations run on the connection's queue (unless
// given, the run loop's own thread: the main queue for the main loop).
// Every method may be called from any thread.
//
// Failures: a peer that vanishes fails every pending call at once with
// kKIPErrorConnectionInterrupted (client side: the connection stays usable
// and connects again on its next message) or kKIPErrorConnectionInvalid
// (server side, or after invalidate()). A client the service refuses gets
// kKIPErrorConnectionInvalid on its pending calls and its invalidation
// handler. A malformed, oversized or truncated message from the peer closes
// the connection with a logged error. Nothing waits for ever: an unanswered
// call ends only by its reply or by the connection's end.
//
// The peer's identity (pid, uid, executable, entitlements) is read when the
// socket is set up, from SO_PEERCRED and the entitlements registry
// (KIPEntitlements); it does not change while the connection lives.
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Error.h"
#include "Foundation/RunLoop.h"
#include "Foundation/Value.h"
#include "KIP/KIPExportedObject.h"
#include "KIP/KIPMessageCodec.h"
#include "KIP/KIPRemoteObjectProxy.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

class KIPListener;

// Asks for the privileged (system) service of that name. The service sees the
// flag (isPrivileged()); it tells what the client asked for, not who it is:
// trust comes from entitlements.
inline constexpr std::uint64_t kKIPConnectionPrivileged = 4096;

struct KIPConfiguration {
    RunLoop* runLoop = nullptr;              // null: RunLoop::main() at creation
    std::shared_ptr<DispatchQueue> queue;    // null: the run loop's own thread (main loop: the main queue)
    std::size_t maxMessageBytes = kKIPDefaultMaxMessageBytes;
    double handshakeTimeout = 10.0;          // server: a client must say hello within this
};

class KIPConnection : public std::enable_shared_from_this<KIPConnection> {
public:
    using ReplyHandler = std::function<void(Expected<Dictionary>)>;

    // A client connection to the service; nothing happens until resume().
    static std::shared_ptr<KIPConnection> make(std::string serviceName, std::uint64_t options = 0,
                                               KIPConfiguration configuration = {});
    ~KIPConnection();
    KIPConnection(const KIPConnection&) = delete;
    KIPConnection& operator=(const KIPConnection&) = delete;

    void setExportedObject(std::shared_ptr<KIPExportedObject> object);
    void setInterruptionHandler(std::function<void()> handler);
    void setInvalidationHandler(std::function<void()> handler);

    // Client: connects; server: starts handling messages. Idempotent.
    void resume();
    // Closes for good: pending calls fail with kKIPErrorConnectionInvalid, the
    // invalidation handler runs once. Idempotent.
    void invalidate();

    // Calls an operation of the peer's exported object; reply runs exactly once.
    void call(std::string operation, Dictionary arguments, ReplyHandler reply);
    // A one-way message; onError (if given) hears of a message that could not be sent.
    void send(std::string message, Dictionary arguments = {}, std::function<void(const Error&)> onError = {});
    // The same message as send(message, {{key, data}}, onError), the same
    // bytes, written straight into its frame: no dictionary of arguments.
    // onError is copied only when it is called.
    void sendWithData(std::string_view message, std::string_view key, Data data,
                      const std::function<void(const Error&)>& onError = {});
    KIPRemoteObjectProxy remoteObjectProxy(std::function<void(const Error&)> errorHandler = {});

    const std::string& serviceName() const { return serviceName_; }
    bool isServerSide() const { return serverSide_; }
    bool isInvalidated() const;
    std::uint64_t options() const;
    bool isPrivileged() const { return (options() & kKIPConnectionPrivileged) != 0; }

    // The peer as seen when the socket was set up (0 / -1 / empty before that).
    pid_t processIdentifier() const;
    uid_t userIdentifier() const;
    gid_t groupIdentifier() const;
    std::string executablePath() const;
    Dictionary entitlements() const;
    std::optional<Value> valueForEntitlement(std::string_view name) const;
    // True only for an entitlement whose value is the boolean true.
    bool boolValueForEntitlement(std::string_view name) const;

    // The connection whose exported operation or message is running on this thread, if any.
    static std::shared_ptr<KIPConnection> current();

    // Service names are 1 to 200 characters without '/', NUL or a leading '.'.
    static bool isValidServiceName(std::string_view name);
    // The socket path of a service under the root's run folder.
    static std::string socketPath(std::string_view serviceName);

private:
    friend class KIPListener;
    class Impl;
    struct Token {};
    // Used by the listener: a freshly accepted socket, and the gate's answer.
    void adoptAcceptedSocket(int fd, std::weak_ptr<KIPListener> listener);
    void finishHandshake(bool accepted);

public:
    KIPConnection(Token, std::string serviceName, std::uint64_t options, bool serverSide,
                  const KIPConfiguration& configuration);

private:
    std::string serviceName_;
    bool serverSide_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace vorn
