// The object a connection exports: a set of named operations, each taking a
// dictionary of arguments and answering through a KIPReply, plus one-way
// messages that get no answer.
//
//   auto exported = KIPExportedObject::make();
//   exported->handle("fetchAdHocConfiguration", [weak](const Dictionary& args, KIPReply reply) {
//       if (auto self = weak.lock()) reply(self->adHocConfiguration());
//       else reply(makeUnexpected(Error("OVKErrorDomain", 7)));
//   });
//   exported->handleMessage("checkedInWithLobbyD", [](const Dictionary&) { ... });
//   connection->setExportedObject(exported);
//
// Handlers run on the connection's queue; KIPConnection::current() names the
// connection during the call. A call to an operation that is not exported is
// answered with kKIPErrorUnknownOperation. Register handlers before resuming
// the connection; the object may be shared by many connections.
#pragma once

#include "KIP/KIPReply.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

class KIPExportedObject {
public:
    using CallHandler = std::function<void(const Dictionary& arguments, KIPReply reply)>;
    using MessageHandler = std::function<void(const Dictionary& arguments)>;

    static std::shared_ptr<KIPExportedObject> make() { return std::make_shared<KIPExportedObject>(); }

    void handle(std::string operation, CallHandler handler);
    void handleMessage(std::string message, MessageHandler handler);

    CallHandler callHandler(const std::string& operation) const;
    MessageHandler messageHandler(const std::string& message) const;
    std::vector<std::string> operations() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, CallHandler> calls_;
    std::map<std::string, MessageHandler> messages_;
};

}  // namespace vorn
