// orvelle-instructor's messaging mode: an account's address on the simulated
// messaging service, printing what it receives or sending one message.
#include "InstructorTool.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKCertificateExchangeBroadcastHandler.h"
#include "OrvelleKit/OVKCertificateExchangeMessage.h"
#include "OrvelleKit/OVKConcreteQMXLocalPrimitives.h"
#include "OrvelleKit/OVKPrimitiveBackedQMXMessageBroadcaster.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace instructor {

namespace {

constexpr const char* kQMXService = "com.quorvin.private.ferrox.orvelle";

}  // namespace

std::optional<std::string> qmxAddressOfAccount(const std::string& account) {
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

// The teacher's side of the certificate exchange: a student of the course asks for the
// teacher's certificate and hands over its own.
class CertificateExchange : public OVKCertificateExchangeBroadcastHandlerDelegate {
public:
    CertificateExchange(RKMControlGroupIdentifier course, std::shared_ptr<OVKIdentity> identity,
                        std::function<void(const OVKCertificate&)> trustStudent, std::function<void(const nlohmann::json&)> print)
        : course_(std::move(course)), identity_(std::move(identity)), trustStudent_(std::move(trustStudent)), print_(std::move(print)) {}

    OVKCertificatesRequestResult certificateExchangeHandler(OVKCertificateExchangeBroadcastHandler&, const std::string& requester,
                                                            std::int64_t sourceRole, std::int64_t destinationRole,
                                                            const RKMControlGroupIdentifier& course, const std::string&,
                                                            const std::optional<vorn::Data>& requesterCertificate) override {
        auto student = requesterCertificate ? OVKCertificate::makeWithData(*requesterCertificate) : nullptr;
        const bool valid = sourceRole == OVKCertificateExchangeRoleStudent && destinationRole == OVKCertificateExchangeRoleInstructor &&
                           course == course_ && student;
        print_({{"event", "certificateRequest"},
                {"requester", requester},
                {"course", course.stringValue()},
                {"student", student ? student->fingerprint() : ""},
                {"answered", valid}});
        if (!valid) return OVKCertificatesRequestResult::invalidResult();
        trustStudent_(*student);
        return OVKCertificatesRequestResult::resultWithCertificateDataCollection({identity_->certificate()->dataRepresentation()});
    }

    std::shared_ptr<OVKConcreteQMXLocalPrimitives> primitives;
    std::shared_ptr<OVKPrimitiveBackedQMXMessageBroadcaster> broadcaster;
    std::shared_ptr<OVKCertificateExchangeBroadcastHandler> handler;

private:
    RKMControlGroupIdentifier course_;
    std::shared_ptr<OVKIdentity> identity_;
    std::function<void(const OVKCertificate&)> trustStudent_;
    std::function<void(const nlohmann::json&)> print_;
};

vorn::Expected<std::shared_ptr<CertificateExchange>> startCertificateExchange(const Options& options, std::shared_ptr<OVKIdentity> identity,
                                                                               std::function<void(const OVKCertificate&)> trustStudent,
                                                                               std::function<void(const nlohmann::json&)> print) {
    std::string address = options.qmxAddress.empty() ? qmxAddressOfAccount(options.qmxAccount).value_or("") : options.qmxAddress;
    if (address.empty())
        return vorn::makeUnexpected(vorn::Error("orvelle-instructor", 2,
                                                {{vorn::kLocalizedDescriptionKey, "no address is bound to " + options.qmxAccount + " in QMXAccounts.plist"}}));
    auto local = OVKConcreteQMXLocalPrimitives::make(kQMXService, address);
    if (!local) return vorn::makeUnexpected(local.error());
    auto exchange = std::make_shared<CertificateExchange>(*options.course, std::move(identity), std::move(trustStudent), print);
    exchange->primitives = *local;
    exchange->broadcaster = OVKPrimitiveBackedQMXMessageBroadcaster::broadcasterWithQMXPrimitives(exchange->primitives);
    exchange->handler = std::make_shared<OVKCertificateExchangeBroadcastHandler>(
        exchange->primitives, std::make_shared<OVKFixedQuorvinIDProvider>(options.qmxAccount));
    exchange->handler->setDelegate(exchange);
    exchange->broadcaster->addBroadcastHandler(exchange->handler);
    print({{"event", "qmxListening"}, {"account", options.qmxAccount}, {"address", address}});
    return exchange;
}

int runMessaging(const Options& options, std::ostream& out) {
    auto print = [&out](const nlohmann::json& line) { out << line.dump() << std::endl; };
    std::string address = options.qmxAddress;
    if (address.empty()) {
        auto bound = qmxAddressOfAccount(options.qmxAccount);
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
