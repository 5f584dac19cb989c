// A daemon on the manual clock with a temporary root, and task-session
// clients joined to it over real transports: local ones through its KIP
// service (this program holds the access entitlement), remote ones over TLS on
// a socket pair.
#pragma once

#include "PUPCloudConfiguration.h"
#include "PUPDaemon.h"
#include "StudentAdditions.h"

#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "Quendle/QNDClientSession.h"
#include "Quendle/QNDTaskSession.h"
#include "Quendle/QNDKIPTransport.h"
#include "Quendle/QNDRemoteTransport.h"

#include "../../../platform/Quendle/tests/TestIdentity.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>

namespace puptest {

struct RecordingClient : QNDClientSessionDelegate {
    std::vector<std::string> notifications;
    std::optional<vorn::Error> invalidation;
    void clientSessionDidReceiveNotification(QNDClientSession&, const std::string& name, const vorn::Dictionary&) override {
        notifications.push_back(name);
    }
    void clientSessionDidInvalidate(QNDClientSession&, const vorn::Error& error) override { invalidation = error; }
    std::size_t count(const std::string& name) const { return std::count(notifications.begin(), notifications.end(), name); }
};

// The notifications one request's operation relays, in order.
struct OperationNotifications : QNDTaskOperationNotificationDelegate {
    std::vector<std::pair<std::string, vorn::Dictionary>> received;
    void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name, const vorn::Dictionary& userInfo) override {
        received.emplace_back(name, userInfo);
    }
};

struct Client {
    std::shared_ptr<QNDClientSession> session;
    std::shared_ptr<RecordingClient> recorder = std::make_shared<RecordingClient>();
    int fd = -1;  // the client end, to cut the connection
};

class DaemonFixture : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string root;
    std::vector<std::string> systemPosts;
    std::shared_ptr<OVKFeatureDataStore_Vorn> features;
    std::shared_ptr<PUPCloudConfiguration> cloud = std::make_shared<PUPCloudConfiguration>();
    std::shared_ptr<PUPConfigurationManager> configuration;
    std::shared_ptr<PUPDaemon> daemon;

    void SetUp() override {
        char pattern[] = "/tmp/pupild-test-XXXXXX";
        root = ::mkdtemp(pattern);
        vorn::VornRoot::setPath(root);
        StudentAdditions::setCurrentUserName("student");
        features = std::make_shared<OVKFeatureDataStore_Vorn>(root + "/features");
        PUPConfigurationManager::Stores stores;
        stores.featureDataStore = features;
        stores.cloudConfiguration = cloud;
        configuration = std::make_shared<PUPConfigurationManager>(std::move(stores));
        // A browser the daemon starts reads beacons on loopback only, on a port of its own.
        writePlist(root + "/system/Library/Preferences/com.quorvin.OrvelleKit.plist",
                   {{"ClassSessionBeaconAddress", "127.0.0.1"}, {"ClassSessionBeaconPort", std::int64_t(0)}});
        PUPDaemon::Options options;
        options.configurationManager = configuration;
        options.defaults = *vorn::UserDefaults::make("com.quorvin.pupild", root + "/prefs");
        options.postSystemNotification = [this](const std::string& name) { systemPosts.push_back(name); };
        daemon = PUPDaemon::make(std::move(options));
        systemPosts.clear();
        grantAccessToThisProcess();
        ASSERT_EQ(daemon->resumeListener(), std::nullopt);
    }
    // A new daemon on the fixture's configuration with these dates (and, given one, a device whose events it records).
    void remakeDaemon(std::shared_ptr<PUPDateProviderProtocol> dates, std::shared_ptr<PUPEventRecorderDevice> device = nullptr) {
        daemon.reset();
        PUPDaemon::Options options;
        options.configurationManager = configuration;
        options.defaults = *vorn::UserDefaults::make("com.quorvin.pupild", root + "/prefs");
        options.postSystemNotification = [this](const std::string& name) { systemPosts.push_back(name); };
        options.dateProvider = std::move(dates);
        options.device = std::move(device);
        daemon = PUPDaemon::make(std::move(options));
        ASSERT_EQ(daemon->resumeListener(), std::nullopt);
    }
    static void writePlist(const std::string& path, const vorn::Dictionary& dictionary) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        auto bytes = vorn::PropertyList::encode(dictionary, vorn::PropertyListFormat::XML);
        ASSERT_TRUE(bytes);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }
    // The entitlements registry of the root: this test program holds the access entitlement.
    void grantAccessToThisProcess(vorn::Dictionary rights = {{kPUPAccessEntitlement, true}}) {
        char self[PATH_MAX];
        ASSERT_TRUE(::realpath("/proc/self/exe", self));
        writePlist(root + "/system/entitlements/tests.plist", vorn::Dictionary{{self, rights}});
    }
    void TearDown() override {
        for (auto& client : clients_) client->session->invalidate();
        loop.runUntilIdle();
        daemon.reset();
        configuration.reset();
        StudentAdditions::setCurrentUserName("");
        vorn::VornRoot::setPath("");
        std::filesystem::remove_all(root);
    }

    bool pumpUntil(const std::function<bool()>& done) { return loop.runUntil(done, 10.0); }

    // Installs a managed profile in which the student "ada" belongs to these
    // courses (of one organization), taught by the given instructors, and
    // re-evaluates as the daemon does on any profile write.
    void storeManagedCourses(const std::vector<RKMControlGroupIdentifier>& courses,
                             const std::vector<std::string>& instructors = {}) {
        vorn::Array users{vorn::Value(vorn::Dictionary{{kOVKEDUUserIdentifierKey, "ada"}, {kOVKEDUUserNameKey, "Ada"}})};
        vorn::Array leaders;
        for (const auto& instructor : instructors) {
            users.push_back(vorn::Value(vorn::Dictionary{{kOVKEDUUserIdentifierKey, instructor}, {kOVKEDUUserNameKey, instructor}}));
            leaders.push_back(vorn::Value(instructor));
        }
        vorn::Array groups;
        for (const auto& course : courses)
            groups.push_back(vorn::Value(vorn::Dictionary{{kOVKEDUGroupNameKey, "Course " + course.stringValue()},
                                                          {kOVKEDUGroupBeaconIDKey, std::int64_t(course.groupID())},
                                                          {kOVKEDUGroupMemberIdentifiersKey, vorn::Array{vorn::Value("ada")}},
                                                          {kOVKEDUGroupLeaderIdentifiersKey, vorn::Value(leaders)}}));
        vorn::Dictionary profile{{kOVKEDUSingleUserIdentifierKey, "ada"}, {kOVKEDUUsersKey, users}, {kOVKEDUGroupsKey, groups}};
        if (!courses.empty()) profile.set(kOVKEDUOrganizationUUIDKey, courses.front().organizationUUID().uuidString());
        ASSERT_TRUE(configuration->setProfileConfiguration(profile));
    }

    std::pair<int, int> socketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        return {fds[0], fds[1]};
    }

    std::shared_ptr<Client> connectLocal(vorn::Dictionary userInfo = {}) {
        auto client = std::make_shared<Client>();
        client->session = QNDClientSession::make(std::move(userInfo));
        client->session->setDelegate(client->recorder);
        reconnectLocal(*client);
        clients_.push_back(client);
        return client;
    }
    void reconnectLocal(Client& client) {
        client.session->connect(QNDKIPTransport::connectToService(kPUPDaemonServiceName));
        EXPECT_TRUE(pumpUntil([&] { return client.session->isConnected(); }));
    }
    // Breaks a client's connection the way a vanished peer would.
    void cut(Client& client) {
        if (auto kip = std::dynamic_pointer_cast<QNDKIPTransport>(client.session->transport()))
            kip->connection()->invalidate();
        else
            ::shutdown(client.fd, SHUT_RDWR);
    }

    std::shared_ptr<Client> connectRemote(const std::string& instructor = "Ms Smith", vorn::Dictionary userInfo = {}) {
        auto client = std::make_shared<Client>();
        client->session = QNDClientSession::make(std::move(userInfo));
        client->session->setDelegate(client->recorder);
        auto student = qndtest::makeTestIdentity("student");
        auto teacher = qndtest::makeTestIdentity(instructor);
        QNDRemoteTransport::Configuration server{student.certificatePEM, student.privateKeyPEM, {},
                                                 [](const QNDRemoteTransport::Certificate&) { return true; }};
        QNDRemoteTransport::Configuration remote{teacher.certificatePEM, teacher.privateKeyPEM, {},
                                                 [](const QNDRemoteTransport::Certificate&) { return true; }};
        auto [c, s] = socketPair();
        client->fd = c;
        auto serverEnd = QNDRemoteTransport::makeServer(s, server);
        auto clientEnd = QNDRemoteTransport::makeClient(c, remote);
        EXPECT_TRUE(serverEnd && clientEnd);
        daemon->taskServer()->connectWithClientTransport(*serverEnd);
        client->session->connect(*clientEnd);
        EXPECT_TRUE(pumpUntil([&] { return client->session->isConnected(); }));
        clients_.push_back(client);
        return client;
    }

    // A teacher's class session of the course, as the browser finds it; the certificate's common name is `commonName`.
    std::shared_ptr<Client> connectClassSession(const RKMControlSessionIdentifier& identifier, const std::string& commonName,
                                                vorn::Dictionary userInfo = {}) {
        auto client = std::make_shared<Client>();
        client->session = QNDClientSession::make(std::move(userInfo));
        client->session->setDelegate(client->recorder);
        auto student = qndtest::makeTestIdentity("student");
        auto teacher = qndtest::makeTestIdentity(commonName);
        auto trustAll = [](const QNDRemoteTransport::Certificate&) { return true; };
        auto [c, s] = socketPair();
        client->fd = c;
        auto serverEnd = QNDRemoteTransport::makeServer(s, {student.certificatePEM, student.privateKeyPEM, {}, trustAll});
        auto clientEnd = QNDRemoteTransport::makeClient(c, {teacher.certificatePEM, teacher.privateKeyPEM, {}, trustAll});
        EXPECT_TRUE(serverEnd && clientEnd);
        daemon->browserDidFindClassSession(identifier, *serverEnd);
        client->session->connect(*clientEnd);
        EXPECT_TRUE(pumpUntil([&] { return client->session->isConnected(); }));
        clients_.push_back(client);
        return client;
    }

    std::shared_ptr<QNDTaskSession> serverSessionOf(const Client& client) {
        for (const auto& session : daemon->taskServer()->clientSessions())
            if (client.session->sessionUUID() && session->sessionUUID() == *client.session->sessionUUID()) return session;
        return nullptr;
    }

    // Starts a request whose notifications go to `notifications`.
    std::shared_ptr<QNDClientRequestOperation> start(Client& client, std::shared_ptr<vorn::Coding> request,
                                                     const std::shared_ptr<OperationNotifications>& notifications) {
        auto operation = client.session->operationForRequest(std::move(request));
        operation->setNotificationDelegate(notifications);
        client.session->enqueueOperation(operation);
        return operation;
    }

    // Sends a request and waits for its end.
    std::shared_ptr<QNDOperation> send(Client& client, std::shared_ptr<vorn::Coding> request) {
        auto operation = client.session->enqueuedOperationForRequest(std::move(request));
        EXPECT_TRUE(pumpUntil([&] { return operation->isEnded(); }));
        return operation;
    }

private:
    std::vector<std::shared_ptr<Client>> clients_;
};

}  // namespace puptest
