// Peer process for the KIP tests. Modes (root first, then the mode):
//   <root> call <service> <operation>      connect, call, print "reply <value>" or "error <domain> <code>"
//   <root> serve <service>                 serve "echo" and "hang" (sends the message "started", never
//                                          replies); prints "ready" once listening ("ready inherited"
//                                          on a socket of the service manager)
//   <root> observe <name>                  register twice for a notification, cancel one, print "ready",
//                                          then print "got <name> <pid> <uid>" for the first delivery
// Every mode gives up after 10 s of real time.
#include "Foundation/VornRoot.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPError.h"
#include "KIP/KIPListener.h"
#include "KIP/SystemNotificationCenter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace vorn;

namespace {

class AcceptAll : public KIPListenerDelegate {
public:
    explicit AcceptAll(std::shared_ptr<KIPExportedObject> exported) : exported_(std::move(exported)) {}
    bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& connection) override {
        connection->setExportedObject(exported_);
        connection->resume();
        return true;
    }

private:
    std::shared_ptr<KIPExportedObject> exported_;
};

int call(const std::string& service, const std::string& operation) {
    auto connection = KIPConnection::make(service);
    connection->resume();
    bool done = false;
    connection->call(operation, {{"text", "hello"}}, [&](Expected<Dictionary> reply) {
        if (reply) {
            std::printf("reply %s\n", reply->string("text").value_or("?").c_str());
        } else {
            std::printf("error %s %lld\n", reply.error().domain.c_str(), static_cast<long long>(reply.error().code));
        }
        done = true;
    });
    RunLoop::main().runUntil([&] { return done; }, 10.0);
    std::fflush(stdout);
    return done ? 0 : 2;
}

int serve(const std::string& service) {
    auto exported = KIPExportedObject::make();
    exported->handle("echo", [](const Dictionary& args, KIPReply reply) { reply(args); });
    auto held = std::make_shared<std::vector<KIPReply>>();
    exported->handle("hang", [held](const Dictionary&, KIPReply reply) {
        held->push_back(reply);
        if (auto connection = KIPConnection::current()) connection->send("started");
    });
    auto delegate = std::make_shared<AcceptAll>(exported);
    auto listener = KIPListener::make(service);
    listener->setDelegate(delegate);
    if (auto error = listener->resume()) {
        std::printf("error %s\n", error->description().c_str());
        return 1;
    }
    std::printf(listener->isListeningOnInheritedSocket() ? "ready inherited\n" : "ready\n");
    std::fflush(stdout);
    RunLoop::main().runUntil([] { return false; }, 10.0);
    return 0;
}

int observe(const std::string& name) {
    auto& center = SystemNotificationCenter::shared();
    bool got = false;
    auto live = center.registerObserver(name, nullptr, [&](const SystemNotification& n) {
        std::printf("got %s %d %d\n", n.name.c_str(), int(n.senderProcessIdentifier), int(n.senderUserIdentifier));
        got = true;
    });
    auto cancelled = center.registerObserver(name, nullptr, [&](const SystemNotification&) {
        std::printf("cancelled observer called\n");
    });
    if (!live || !cancelled || center.cancel(*cancelled)) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    RunLoop::main().runUntil([&] { return got; }, 10.0);
    RunLoop::main().runUntilIdle();
    std::fflush(stdout);
    return got ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 64;
    VornRoot::setPath(argv[1]);
    std::string mode = argv[2];
    if (mode == "call" && argc == 5) return call(argv[3], argv[4]);
    if (mode == "serve") return serve(argv[3]);
    if (mode == "observe") return observe(argv[3]);
    return 64;
}
