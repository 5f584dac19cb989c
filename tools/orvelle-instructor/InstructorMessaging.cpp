// orvelle-instructor's messaging mode: an account's address on the simulated
// messaging service, printing what it receives or sending one message.
#include "InstructorTool.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKConcreteQMXLocalPrimitives.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace instructor {

namespace {

constexpr const char* kQMXService = "com.quorvin.private.ferrox.orvelle";

// The address QMXAccounts.plist binds the account to, or none.
std::optional<std::string> addressOfAccount(const std::string& account) {
    const std::string path = OVKConcreteQMXLocalPrimitives::accountsFilePath();
    if (path.empty() || !vorn::fileExists(path)) return std::nullopt;
    auto value = vorn::readPropertyListFile(path);
    const vorn::Dictionary* table = value ? value->asDictionary() : nullptr;
    if (!table) return std::nullopt;
    for (const auto& [address, accounts] : *table)
        if (const auto* list = accounts.asArray())
            for (const auto& item : *list)
                if (item.asString() && *item.asString() == account) return address;
    return std::nullopt;
}

}  // namespace

int runMessaging(const Options& options, std::ostream& out) {
    auto print = [&out](const nlohmann::json& line) { out << line.dump() << std::endl; };
    std::string address = options.qmxAddress;
    if (address.empty()) {
        auto bound = addressOfAccount(options.qmxAccount);
        if (!bound) {
            print({{"event", "error"}, {"message", "no address is bound to " + options.qmxAccount + " in QMXAccounts.plist"}});
            return 2;
        }
        address = *bound;
    }
    auto local = OVKConcreteQMXLocalPrimitives::make(kQMXService, address);
    if (!local) {
        print({{"event", "error"}, {"error", jsonFromError(local.error())}});
        return 2;
    }
    auto primitives = *local;
    int status = 0;
    if (options.qmxSendMessage) {
        primitives->sendMessage(*options.qmxSendMessage, options.qmxSendDestination, options.qmxAccount,
                                [&](std::optional<vorn::Error> error) {
                                    if (error) {
                                        print({{"event", "error"}, {"error", jsonFromError(*error)}});
                                        status = 1;
                                    } else {
                                        print({{"event", "qmxSent"}, {"destination", options.qmxSendDestination}});
                                    }
                                    vorn::RunLoop::main().stop();
                                });
        vorn::RunLoop::main().run();
        return status;
    }
    primitives->setReceiveHandler([&](const vorn::Dictionary& message, const std::string& sender, const std::string& from) {
        print({{"event", "qmxMessage"}, {"message", jsonFromValue(vorn::Value(message))}, {"sender", sender}, {"address", from}});
    });
    print({{"event", "qmxListening"}, {"account", options.qmxAccount}, {"address", address}});
    vorn::TimerHandle deadline;
    if (!options.stay) deadline = vorn::RunLoop::main().after(options.wait, [] { vorn::RunLoop::main().stop(); });
    vorn::RunLoop::main().run();
    return 0;
}

}  // namespace instructor
