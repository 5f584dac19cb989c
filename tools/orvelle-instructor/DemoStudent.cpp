// A stand-in for the student daemon in demos: browses for the course on the
// loopback beacon port, joins a session whose instructor the given anchor
// trusts, and answers OVKFetchConfigurationTypeRequest (ad hoc) and
// OVKEmptyRequest; every other request gets OrvelleKit error 2. Prints what
// happens as JSON lines and exits after --seconds.
#include "OrvelleKit/OVKClassSessionBrowser.h"
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKFetchConfigurationTypeRequest.h"
#include "OrvelleKit/OVKFetchConfigurationTypeResultObject.h"
#include "OrvelleKit/OVKKeychainProvider.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/RunLoop.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "Quendle/QNDTaskServer.h"
#include "Quendle/QNDTaskSession.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

void print(const nlohmann::json& line) { std::cout << line.dump() << std::endl; }

class Student : public OVKClassSessionBrowserDelegate, public QNDTaskServerDelegate {
public:
    std::shared_ptr<OVKIdentity> identity;
    std::string anchorFile;
    std::shared_ptr<QNDTaskServer> server = QNDTaskServer::make();

    std::shared_ptr<OVKIdentity> clientIdentityForGroup(OVKClassSessionBrowser&, const RKMControlGroupIdentifier&) override {
        return identity;
    }
    std::vector<std::shared_ptr<OVKCertificate>> trustedAnchorCertificatesForGroup(OVKClassSessionBrowser&,
                                                                                   const RKMControlGroupIdentifier&) override {
        auto bytes = vorn::readFile(anchorFile, 1u << 20);
        auto anchor = bytes ? OVKCertificate::makeWithPEM(std::string(bytes->begin(), bytes->end())) : nullptr;
        if (!anchor) return {};
        return {anchor};
    }
    void classSessionDidBecomeConnectable(OVKClassSessionBrowser& browser, const RKMControlSessionIdentifier& id, unsigned) override {
        print({{"event", "found"}, {"session", id.stringValue()}});
        browser.connectToClassSessionWithIdentifier(id);
    }
    void didFindClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier&,
                             const std::shared_ptr<QNDTransport>& transport) override {
        server->connectWithClientTransport(transport);
    }
    void encounteredUntrustedClassSession(OVKClassSessionBrowser&, const RKMControlSessionIdentifier& id,
                                          std::function<void(bool)> decide) override {
        print({{"event", "untrusted"}, {"session", id.stringValue()}});
        decide(false);
    }
    void didFailWithError(OVKClassSessionBrowser&, const vorn::Error& error) override {
        print({{"event", "browserError"}, {"error", error.description()}});
    }
    void clientSessionDidConnect(QNDTaskServer&, QNDTaskSession& session) override {
        print({{"event", "joined"}, {"session", session.description()}});
    }
    std::shared_ptr<QNDTaskOperation> operationForRequest(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<vorn::Coding>& request,
                                                          std::optional<vorn::Error>&) override {
        print({{"event", "request"}, {"class", request->className()}});
        return std::make_shared<QNDTaskOperation>(request);
    }
    void enqueueOperation(QNDTaskServer&, QNDTaskSession&, const std::shared_ptr<QNDOperation>& operation) override {
        auto task = std::dynamic_pointer_cast<QNDTaskOperation>(operation);
        if (task && std::dynamic_pointer_cast<OVKFetchConfigurationTypeRequest>(task->request())) {
            auto result = std::make_shared<OVKFetchConfigurationTypeResultObject>();
            result->setConfigurationType(2);
            return operation->endOperationWithResultObject(result);
        }
        if (task && std::dynamic_pointer_cast<OVKEmptyRequest>(task->request())) return operation->endOperationWithResultObject(nullptr);
        operation->endOperationWithError(OVKInvalidParameterError("request"));
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string root, course, anchor;
    int port = 0;
    double seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--root") root = argv[i + 1];
        else if (option == "--course") course = argv[i + 1];
        else if (option == "--anchor") anchor = argv[i + 1];
        else if (option == "--beacon-port") port = std::atoi(argv[i + 1]);
        else if (option == "--seconds") seconds = std::atof(argv[i + 1]);
    }
    auto group = RKMControlGroupIdentifier::initWithString(course);
    if (!group || anchor.empty() || port < 0 || port > 65535 || seconds <= 0) {
        std::cerr << "usage: orvelle-demo-student --course GROUP --anchor PEM [--root DIR] [--beacon-port PORT] [--seconds N]\n";
        return 1;
    }
    if (!root.empty()) vorn::VornRoot::setPath(root);
    vorn::LogSystem::setStderrEnabled(false);
    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    if (!keychain) return 2;
    auto student = std::make_shared<Student>();
    auto identity = keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("member: demo student"));
    if (!identity) return 2;
    student->identity = *identity;
    student->anchorFile = anchor;
    student->server->setDelegate(student);
    student->server->setRequestClasses(OVKRequest::registeredClasses());
    OVKBeaconSettings settings;
    settings.address = "127.0.0.1";  // demos stay on loopback
    settings.port = std::uint16_t(port);
    auto browser = OVKClassSessionBrowser::make(settings);
    browser->setDelegate(student);
    browser->setOrganizationUUIDs({group->organizationUUID()});
    browser->setEnrolledControlGroupIdentifiers({*group});
    if (!browser->startBrowsing()) return 2;
    print({{"event", "browsing"}, {"port", browser->beaconPort()}, {"student", student->identity->certificate()->fingerprint()}});
    vorn::RunLoop::main().after(seconds, [] { vorn::RunLoop::main().stop(); });
    vorn::RunLoop::main().run();
    browser->stopBrowsing();
    student->server->invalidate();
    return 0;
}
