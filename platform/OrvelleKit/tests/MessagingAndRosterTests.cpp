#include "OrvelleKit/OVKConcreteQMXLocalPrimitives.h"
#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKLocalBackedQMXPrimitives.h"
#include "OrvelleKit/OVKPrimitiveBackedQMXMessageBroadcaster.h"
#include "OrvelleKit/OVKQMXMessageNotificationInfo.h"
#include "OrvelleKit/OVKRSVConcreteRosterProvider.h"

#include "TempRoot.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TestRunLoop.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <cstring>
#include <sys/un.h>

namespace {

constexpr const char* kService = "com.quorvin.private.ferrox.orvelle";

class RecordingHandler : public OVKQMXMessageBroadcastHandling {
public:
    void processMessage(const vorn::Dictionary& message, const std::string& sender, const std::string& address) override {
        received.push_back(OVKQMXMessageNotificationInfo(message, sender, address).dictionaryValue());
    }
    std::vector<vorn::Dictionary> received;
};

class MessagingTest : public ::testing::Test {
protected:
    void bind(vorn::Dictionary accountsByAddress) {
        ASSERT_TRUE(vorn::createDirectory(root_.path() + "/system/Library/OrvelleKit"));
        ASSERT_TRUE(vorn::writePropertyListFile(OVKConcreteQMXLocalPrimitives::accountsFilePath(), vorn::Value(accountsByAddress)));
    }
    vorn::TestRunLoop loop_;
    TempRoot root_;
};

TEST_F(MessagingTest, MessagesReachEveryHandlerOfTheDestination) {
    bind({{"student-device", vorn::Array{vorn::Value("student@school.example")}}});
    auto student = OVKConcreteQMXLocalPrimitives::make(kService, "student-device");
    auto translator = std::make_shared<OVKConcreteQMXAddressTranslator>();
    auto teacher = OVKConcreteQMXLocalPrimitives::make(kService, translator->addressForDestination("mailto:teacher/x@school.example"));
    ASSERT_TRUE(student && teacher);
    EXPECT_EQ((*teacher)->localAddress(), "mailto:teacher_x@school.example");
    auto primitives = std::make_shared<OVKLocalBackedQMXPrimitives>(*student, translator);
    auto broadcaster = OVKPrimitiveBackedQMXMessageBroadcaster::broadcasterWithQMXPrimitives(*teacher);
    auto first = std::make_shared<RecordingHandler>();
    auto second = std::make_shared<RecordingHandler>();
    broadcaster->addBroadcastHandler(first);
    broadcaster->addBroadcastHandler(second);

    std::optional<std::optional<vorn::Error>> sent;
    primitives->sendMessage({{"Type", "CertificateRequest"}}, "mailto:teacher/x@school.example", "student@school.example",
                            [&](std::optional<vorn::Error> error) { sent = error; });
    EXPECT_FALSE(sent);  // never inline
    ASSERT_TRUE(loop_.runUntil([&] { return sent && !first->received.empty(); }, 5.0));
    EXPECT_FALSE(*sent);
    const vorn::Dictionary expected = {{OVKQMXMessageKey, vorn::Dictionary{{"Type", "CertificateRequest"}}},
                                       {OVKQMXSenderQuorvinIDKey, "student@school.example"},
                                       {OVKQMXSenderAddressKey, "student-device"}};
    EXPECT_EQ(first->received, std::vector<vorn::Dictionary>{expected});
    EXPECT_EQ(second->received, std::vector<vorn::Dictionary>{expected});
    EXPECT_EQ((*student)->debugInfo().integer("MessagesSent"), 1);
    EXPECT_EQ((*teacher)->debugInfo().integer("MessagesReceived"), 1);
}

TEST_F(MessagingTest, BadAddressesAndAbsentPeersAreErrorsAndJunkIsDropped) {
    bind({{"student-device", vorn::Array{vorn::Value("x")}}});
    auto student = OVKConcreteQMXLocalPrimitives::make(kService, "student-device");
    ASSERT_TRUE(student);
    for (const char* address : {"", "../escape", "a/b", ".hidden", "spaces here"}) {
        EXPECT_FALSE(OVKConcreteQMXLocalPrimitives::make(kService, address)) << address;
        std::optional<vorn::Error> error;
        (*student)->sendMessage({}, address, "x", [&](std::optional<vorn::Error> e) { error = e; });
        loop_.runUntilIdle();
        ASSERT_TRUE(error) << address;
        EXPECT_TRUE(error->is(OVKErrorDomain, OVKErrorCodeInvalidParameter)) << address;
    }
    std::optional<vorn::Error> error;
    (*student)->sendMessage({}, "nobody-listens", "x", [&](std::optional<vorn::Error> e) { error = e; });
    loop_.runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(OVKErrorDomain, OVKErrorCodeClassSessionUnreachable));
    EXPECT_FALSE(OVKConcreteQMXLocalPrimitives::make(kService, "student-device"));  // taken by a live peer

    int received = 0;
    (*student)->setReceiveHandler([&](auto&, auto&, auto&) { ++received; });
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = root_.path() + "/run/qmx/" + kService + "/student-device";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const char junk[] = "not a property list";
    ASSERT_GT(::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(loop_.runUntil([&] { return (*student)->debugInfo().integer("MessagesRefused") == 1; }, 5.0));
    EXPECT_EQ(received, 0);
}

TEST_F(MessagingTest, OnlyAccountsBoundToTheKernelsSourceAddressAreHeard) {
    bind({{"student-device", vorn::Array{vorn::Value("student@school.example")}},
          {"forger", vorn::Array{vorn::Value("mallory@school.example")}}});
    auto teacher = OVKConcreteQMXLocalPrimitives::make(kService, "teacher");
    auto student = OVKConcreteQMXLocalPrimitives::make(kService, "student-device");
    auto forger = OVKConcreteQMXLocalPrimitives::make(kService, "forger");
    ASSERT_TRUE(teacher && student && forger);
    std::vector<std::string> heard;
    (*teacher)->setReceiveHandler([&](auto&, const std::string& sender, const std::string& address) { heard.push_back(sender + " " + address); });

    // Sending as an account not bound to one's own address is refused at once.
    std::optional<std::optional<vorn::Error>> refused;
    (*forger)->sendMessage({{"Type", "Hi"}}, "teacher", "student@school.example", [&](auto e) { refused = e; });
    ASSERT_TRUE(loop_.runUntil([&] { return refused.has_value(); }, 5.0));
    EXPECT_EQ(*refused, OVKInvalidParameterError("sourceQuorvinID"));

    // A hand-made envelope that claims the student's address and account from another socket is dropped.
    auto envelope = vorn::PropertyList::encode(vorn::Value(vorn::Dictionary{
        {"Message", vorn::Dictionary{{"Type", "Hi"}}}, {"SenderQuorvinID", "student@school.example"}, {"SenderAddress", "student-device"}}));
    ASSERT_TRUE(envelope);
    auto sendFrom = [&](const std::string& boundName) {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un self{};
        self.sun_family = AF_UNIX;
        if (!boundName.empty()) {
            std::string own = root_.path() + "/run/qmx/" + kService + "/" + boundName;
            std::strncpy(self.sun_path, own.c_str(), sizeof self.sun_path - 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
        }
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::string path = root_.path() + "/run/qmx/" + kService + "/teacher";
        std::strncpy(to.sun_path, path.c_str(), sizeof to.sun_path - 1);
        EXPECT_GT(::sendto(fd, envelope->data(), envelope->size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        ::close(fd);
        if (!boundName.empty()) ::unlink(self.sun_path);
    };
    sendFrom("");         // an unnamed socket
    sendFrom("impostor"); // a socket of another name
    ASSERT_TRUE(loop_.runUntil([&] { return (*teacher)->debugInfo().integer("MessagesUnverified") == 2; }, 5.0));

    std::optional<std::optional<vorn::Error>> sent;
    (*student)->sendMessage({{"Type", "Hi"}}, "teacher", "student@school.example", [&](auto e) { sent = e; });
    ASSERT_TRUE(loop_.runUntil([&] { return !heard.empty(); }, 5.0));
    EXPECT_EQ(heard, std::vector<std::string>{"student@school.example student-device"});
    EXPECT_EQ((*teacher)->debugInfo().integer("MessagesReceived"), 1);
}

class RosterTest : public ::testing::Test {
protected:
    void write(const vorn::Value& value) {
        ASSERT_TRUE(vorn::createDirectory(root_.path() + "/system/Library/OrvelleKit"));
        ASSERT_TRUE(vorn::writePropertyListFile(OVKRSVConcreteRosterProvider::defaultFilePath(), value));
    }
    vorn::Dictionary user(const char* id, const char* quorvin) {
        return {{"Identifier", id}, {"QuorvinID", quorvin}, {"GivenName", "Ada"}, {"FamilyName", id}};
    }
    vorn::TestRunLoop loop_;
    TempRoot root_;
    const std::string course_ = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007";
};

TEST_F(RosterTest, RosterComesFromTheFileAndIngestedCertificatesAreKept) {
    write(vorn::Dictionary{{"User", user("s1", "student@school.example")},
                           {"Courses", vorn::Array{vorn::Dictionary{{"Identifier", course_},
                                                                    {"Name", "Physics"},
                                                                    {"Mascot", 3},
                                                                    {"TrustedUsers", vorn::Array{user("t1", "t1@school.example")}}}}}});
    auto provider = OVKRSVConcreteRosterProvider::studentRosterProvider();
    int changes = 0;
    provider->roster().addObserver(this, vorn::ObservingOptions::New, [&](const auto&) { ++changes; });
    auto roster = provider->roster().get();
    ASSERT_TRUE(roster);
    EXPECT_EQ(roster->user.nameComponents.fullName(), "Ada s1");
    ASSERT_EQ(roster->courses.size(), 1u);
    const auto* course = roster->courseWithIdentifier(*RKMControlGroupIdentifier::initWithString(course_));
    ASSERT_TRUE(course);
    EXPECT_EQ(course->name, "Physics");
    EXPECT_EQ(course->mascot, 3u);
    ASSERT_EQ(course->trustedUsers.size(), 1u);
    EXPECT_EQ(course->trustedUsers[0].quorvinID, "t1@school.example");
    EXPECT_TRUE(course->allTrustedUserCertificates().empty());

    auto keychain = OVKKeychainProvider::sharedProvider().keychain();
    auto teacher = *keychain->makeIdentityWithConfiguration(OVKIdentityConfiguration("t1"));
    const vorn::Data der = teacher->certificate()->dataRepresentation();
    ASSERT_TRUE(provider->ingestCertificates({der}, "t1"));
    EXPECT_EQ(changes, 1);
    auto certificates = provider->roster().get()->courses[0].allTrustedUserCertificates();
    ASSERT_EQ(certificates.size(), 1u);
    EXPECT_EQ(certificates[0]->fingerprint(), teacher->certificate()->fingerprint());

    // They survive a new provider (a restart).
    auto again = OVKRSVConcreteRosterProvider::studentRosterProvider();
    EXPECT_EQ(again->roster().get()->courses[0].allTrustedUserCertificates().size(), 1u);

    struct Case {
        std::vector<vorn::Data> certificates;
        const char* user;
        std::int64_t code;
    };
    const Case refused[] = {{{}, "t1", OVKErrorCodeInvalidParameter}, {{vorn::Data{1, 2}}, "t1", 11}, {{der}, "stranger", OVKErrorCodeNotFound}};
    for (const auto& c : refused) {
        auto result = provider->ingestCertificates(c.certificates, c.user);
        ASSERT_FALSE(result) << c.user;
        EXPECT_TRUE(result.error().is(OVKErrorDomain, c.code)) << result.error().description();
    }
    EXPECT_EQ(changes, 1);
}

TEST_F(RosterTest, MissingOrDamagedRosterMeansNone) {
    auto provider = OVKRSVConcreteRosterProvider::studentRosterProvider();
    EXPECT_FALSE(provider->roster().get());
    EXPECT_FALSE(provider->ingestCertificates({vorn::Data{1}}, "t1"));
    const vorn::Value damaged[] = {vorn::Value("text"), vorn::Value(vorn::Dictionary{{"User", user("s1", "q")}}),
                                   vorn::Value(vorn::Dictionary{{"User", user("s1", "q")},
                                                                {"Courses", vorn::Array{vorn::Dictionary{{"Identifier", "bad"}}}}})};
    for (const auto& value : damaged) {
        write(value);
        provider->refresh();
        EXPECT_FALSE(provider->roster().get()) << value.description();
    }
}

}  // namespace
