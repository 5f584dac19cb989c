// A named KIP service: listens on <root>/run/<service-name> and hands each
// new client, once it has said hello, to its delegate to accept or refuse.
//
//   auto listener = KIPListener::make("com.quorvin.pupild");
//   listener->setDelegate(daemon);              // a KIPListenerDelegate, held weakly
//   if (auto error = listener->resume()) log.error("cannot listen: %@", *error);
//
// Accepted connections are kept by the listener until they are invalidated
// (the client leaving, or invalidate()), so the delegate need not hold them.
// The delegate and the connections' handlers run on the listener's queue
// (unless given, its run loop's thread); sockets are served on its run loop.
// A client that sends something malformed loses its own connection only.
//
// Started on demand, the process finds its socket already made: resume()
// adopts the listening socket the service manager passed under the service
// name (KIPServiceManager) and binds its own only when there is none. An
// adopted socket is never unlinked; invalidate() hands it back, so a later
// listener for the name adopts it again.
#pragma once

#include "KIP/KIPConnection.h"
#include "KIP/KIPListenerDelegate.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vorn {

class KIPListener : public std::enable_shared_from_this<KIPListener> {
public:
    static std::shared_ptr<KIPListener> make(std::string serviceName, KIPConfiguration configuration = {});
    ~KIPListener();

    void setDelegate(std::weak_ptr<KIPListenerDelegate> delegate);
    // Adopts the service manager's socket for the name, or binds its own, and
    // starts accepting; a service another live process already serves gives
    // EADDRINUSE. Calling it again does nothing.
    std::optional<Error> resume();
    // Stops accepting and removes the socket it bound (an adopted one goes back
    // to the pool); connections already accepted live on.
    void invalidate();
    // Whether the socket being listened on came from the service manager.
    bool isListeningOnInheritedSocket() const;

    const std::string& serviceName() const { return serviceName_; }
    std::size_t connectionCount() const;

    // Names of the services with a socket in the root's run folder.
    static std::vector<std::string> listServices();

    struct Token {};
    KIPListener(Token, std::string serviceName, KIPConfiguration configuration);

private:
    friend class KIPConnection;
    void acceptReady();
    void decide(const std::shared_ptr<KIPConnection>& connection);
    void forget(const KIPConnection* connection);

    std::string serviceName_;
    KIPConfiguration configuration_;
    RunLoop& loop_;
    mutable std::mutex mutex_;
    std::weak_ptr<KIPListenerDelegate> delegate_;
    std::set<std::shared_ptr<KIPConnection>> connections_;
    void closeSocketLocked();

    int listenFd_ = -1;
    bool inherited_ = false;
    std::string boundPath_;
    WatchHandle watch_;
};

}  // namespace vorn
