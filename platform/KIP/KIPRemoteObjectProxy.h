// The remote side of a connection as a proxy with one error handler: replies
// carry only results, and every failure (interrupted, invalid, unknown
// operation, an Error the peer answered) goes to the error handler instead.
//
//   auto proxy = connection->remoteObjectProxy([](const Error& e) {
//       log.error("Getting a proxy to lobbyd failed, error: %@.", e);
//   });
//   proxy.send("doorveyCheckedIn");
//   proxy.call("fetchScreenshot", {{"maxWidth", 640}}, [](const Dictionary& result) { ... });
//
// Both handlers run on the connection's queue. The proxy keeps the connection alive.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

namespace vorn {

class KIPConnection;

class KIPRemoteObjectProxy {
public:
    using ErrorHandler = std::function<void(const Error&)>;

    KIPRemoteObjectProxy(std::shared_ptr<KIPConnection> connection, ErrorHandler errorHandler);

    void call(std::string operation, Dictionary arguments, std::function<void(const Dictionary&)> reply) const;
    void send(std::string message, Dictionary arguments = {}) const;

private:
    std::shared_ptr<KIPConnection> connection_;
    ErrorHandler errorHandler_;
};

}  // namespace vorn
