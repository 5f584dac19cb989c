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

#include "Foundation/PropertyList.h"
#include "KIP/KIPReply.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class KIPExportedObject {
public:
    using CallHandler = std::function<void(const Dictionary& arguments, KIPReply reply)>;
    using MessageHandler = std::function<void(const Dictionary& arguments)>;
    // A message read where it lies in the connection's buffer, with no
    // dictionary of arguments built: the arguments (absent when the message
    // has none) are valid until the handler returns, and only while it does
    // not run the run loop. Copy out what is kept.
    using InPlaceMessageHandler = std::function<void(const std::optional<BinaryPropertyListView::Object>& arguments)>;

    static std::shared_ptr<KIPExportedObject> make() { return std::make_shared<KIPExportedObject>(); }

    void handle(std::string operation, CallHandler handler);
    void handleMessage(std::string message, MessageHandler handler);
    void handleMessageInPlace(std::string message, InPlaceMessageHandler handler);

    CallHandler callHandler(const std::string& operation) const;
    MessageHandler messageHandler(const std::string& message) const;
    std::shared_ptr<const InPlaceMessageHandler> inPlaceMessageHandler(std::string_view message) const;
    std::vector<std::string> operations() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, CallHandler> calls_;
    std::map<std::string, MessageHandler> messages_;
    std::map<std::string, std::shared_ptr<const InPlaceMessageHandler>, std::less<>> inPlaceMessages_;
};

}  // namespace vorn
