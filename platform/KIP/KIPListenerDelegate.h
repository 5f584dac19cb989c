// The gate of a KIP listener: asked once for every new connection, after the
// client has said hello, so the peer's pid, uid, executable, entitlements and
// privileged option are all known.
//
//   bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& c) override {
//       if (!c->boolValueForEntitlement("com.quorvin.pupild.configuration")) return false;
//       c->setExportedObject(exported_);
//       c->resume();
//       return true;
//   }
//
// Runs on the listener's queue. Answering false (or having no delegate at
// all) closes the connection: refusal is the default. An accepted connection
// handles no messages until it is resumed.
#pragma once

#include <memory>

namespace vorn {

class KIPConnection;
class KIPListener;

class KIPListenerDelegate {
public:
    virtual ~KIPListenerDelegate() = default;
    virtual bool shouldAcceptNewConnection(KIPListener& listener, const std::shared_ptr<KIPConnection>& connection) = 0;
};

}  // namespace vorn
