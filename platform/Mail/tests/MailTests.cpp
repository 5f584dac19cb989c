#include "Foundation/tests/TempFolder.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/JSON.h"
#include "Mail/MailCredentialStore.h"
#include "Mail/MailLibrary.h"
#include "Mail/SMTPClient.h"
#include "SMTPSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>

using namespace vorn;

namespace {

using vorn::testing::TempFolder;

Data bytes(const std::string& s) { return Data(s.begin(), s.end()); }

}  // namespace

TEST(JSON, ParsesAndRejectsTable) {
    static const std::string tooDeep(100, '[');
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {R"({"a":1,"b":[true,null,"x\u00e9"],"c":-2.5e1})", true},
        {"{}", true},
        {"[1,2]", true},
        {"", false},
        {"{", false},
        {R"({"a":})", false},
        {R"({"a":1} trailing)", false},
        {R"("\ud800")", false},
        {tooDeep.c_str(), false},
        {"01x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(JSON::parse(c.text).has_value(), c.ok) << c.text;
}

TEST(JSON, RoundTripsValues) {
    Dictionary d{{"created", 12.5}, {"n", std::int64_t(-3)}, {"s", "quote \" and \\ and \n"}, {"list", Array{1, "two"}}};
    auto back = JSON::parse(JSON::encode(Value(d)));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Value(d));
}

struct MailLibraryTest : ::testing::Test {
    TempFolder folder;
    std::shared_ptr<MailLibrary> library = *MailLibrary::open(folder.path() + "/Mail");
};

TEST_F(MailLibraryTest, MessagesKeepBodiesFlagsAndMetadata) {
    auto outbox = library->outboxMailbox();
    ASSERT_TRUE(outbox);
    PVLibraryMessage m;
    m.accountIdentifier = "acct";
    m.recipients = {"bo@example.org", "cy@example.org"};
    auto added = library->addMessage(outbox->rowID, m, bytes("Subject: hi\r\n\r\nbody\r\n"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->size, 21u);
    EXPECT_EQ(*library->bodyData(*added), bytes("Subject: hi\r\n\r\nbody\r\n"));

    ASSERT_TRUE(library->setFlags({added->libraryID}, MessageFlags::QueuedForDelivery, 0));
    ASSERT_TRUE(library->setMetadata(added->libraryID, "k", std::string("v")));
    auto stored = library->messagesInMailbox(outbox->rowID);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_TRUE((*stored)[0].hasFlag(MessageFlags::QueuedForDelivery));
    EXPECT_EQ((*stored)[0].recipients, m.recipients);
    EXPECT_EQ(**library->metadata(added->libraryID, "k"), "v");

    std::string body = library->bodyPath(*added);
    ASSERT_TRUE(library->deleteMessages({added->libraryID}));
    EXPECT_FALSE(std::filesystem::exists(body));
    EXPECT_FALSE(*library->metadata(added->libraryID, "k"));
}

TEST_F(MailLibraryTest, AccountFolderNamesMustBeOneComponent) {
    for (const char* bad : {"../escape", "a/b", "..", "tmp"}) {
        MailAccount a;
        a.identifier = std::string("id-") + bad;
        a.path = bad;
        EXPECT_FALSE(library->addAccount(a)) << bad;
    }
}

TEST_F(MailLibraryTest, CriterionExpressionsAreBoundNotSpliced) {
    auto outbox = library->outboxMailbox();
    PVLibraryMessage m;
    m.conversationID = 42;
    ASSERT_TRUE(library->addMessage(outbox->rowID, m, bytes("x")));
    auto all = [&](std::string expression) {
        return library->loadMessages(PVMessageCriterion(PVMessageCriterion::ConversationID, PVMessageCriterion::IsEqualTo, expression), 10)->size();
    };
    EXPECT_EQ(all("42"), 1u);
    EXPECT_EQ(all("' OR 1=1 --"), 0u);
    EXPECT_EQ(all("42 OR 1=1"), 0u);
    EXPECT_EQ(library->loadMessages(PVMessageCriterion::mailboxURL("x' OR '1'='1"), 10)->size(), 0u);
}

TEST(MailCredentialStore, FileIsPrivateAndSecretsAreRedacted) {
    TempFolder folder;
    std::string path = folder.path() + "/Credentials.sqlite";
    {
        FILE* f = std::fopen(path.c_str(), "w");
        std::fclose(f);
        ::chmod(path.c_str(), 0644);  // too open: tightened on first use
    }
    MailCredentialStore store(path);
    ASSERT_TRUE(store.setPassword("acct", "hunter2"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto secret = store.password("acct");
    ASSERT_TRUE(secret && *secret);
    EXPECT_EQ((*secret)->reveal(), "hunter2");
    EXPECT_EQ((*secret)->description(), "<redacted>");
    EXPECT_FALSE(*store.password("other"));
}

// Passwords replaced or removed leave no copy behind in the file's free space.
TEST(MailCredentialStore, ReplacedAndRemovedPasswordsAreOverwritten) {
    TempFolder folder;
    std::string path = folder.path() + "/Credentials.sqlite";
    {
        MailCredentialStore store(path);
        ASSERT_TRUE(store.setPassword("acct", "first-secret-0123456789"));
        ASSERT_TRUE(store.setPassword("other", "second-secret-0123456789"));
        ASSERT_TRUE(store.setPassword("acct", "replacement"));
        ASSERT_TRUE(store.removePassword("other"));
    }
    auto contents = readFile(path);
    ASSERT_TRUE(contents);
    std::string text(contents->begin(), contents->end());
    EXPECT_EQ(text.find("first-secret"), std::string::npos);
    EXPECT_EQ(text.find("second-secret"), std::string::npos);
    EXPECT_NE(text.find("replacement"), std::string::npos);
}

// The index names senders, recipients and subjects: it and its journals are
// the user's alone, in a folder only the user can enter.
TEST(MailLibrary, FolderIndexAndJournalsArePrivate) {
    TempFolder folder;
    std::string mail = folder.path() + "/Mail";
    ASSERT_TRUE(createDirectory(mail, 0755));
    for (const char* name : {"/Envelope Index.sqlite", "/Envelope Index.sqlite-wal"}) {
        FILE* f = std::fopen((mail + name).c_str(), "w");
        std::fclose(f);
        ::chmod((mail + name).c_str(), 0644);  // left by an earlier version
    }
    auto library = MailLibrary::open(mail);
    ASSERT_TRUE(library) << library.error().description();
    MailAccount account;
    account.identifier = "ada";
    ASSERT_TRUE((*library)->addAccount(account));
    auto mode = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    EXPECT_EQ(mode(mail), 0700u);
    for (const char* name : {"/Envelope Index.sqlite", "/Envelope Index.sqlite-wal", "/Envelope Index.sqlite-shm"})
        EXPECT_EQ(mode(mail + name), 0600u) << name;

    // A fresh library folder is private from the start.
    auto fresh = MailLibrary::open(folder.path() + "/Other/Mail");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(mode(folder.path() + "/Other/Mail"), 0700u);
    EXPECT_EQ(mode(folder.path() + "/Other/Mail/Envelope Index.sqlite"), 0600u);
}

struct SMTPClientTest : ::testing::Test {
    TempFolder folder;
    SMTPSink sink;
    void SetUp() override { ASSERT_NE(sink.start(folder.path() + "/ca.pem"), 0); }
    SMTPRequest request() {
        SMTPRequest r;
        r.url = sink.url();
        r.from = "ada@example.org";
        r.recipients = {"bo@example.org"};
        r.caFile = sink.caFile();
        r.timeoutSeconds = 20;
        return r;
    }
};

TEST_F(SMTPClientTest, StatusFollowsTheServersReply) {
    struct Case {
        int reply;
        std::int64_t status;
        std::size_t accepted;
    };
    for (const Case c : {Case{250, DeliveryStatus::Success, 1}, Case{451, DeliveryStatus::TransientFailure, 0},
                         Case{554, DeliveryStatus::PermanentFailure, 0}}) {
        sink.clear();
        sink.setReplyForData([&](const SMTPSink::Envelope&) { return c.reply; });
        PVDeliveryResult result = SMTPClient::send(request(), bytes("Subject: t\r\n\r\n.hidden dot\r\n"));
        EXPECT_EQ(result.status, c.status) << c.reply;
        EXPECT_EQ(result.serverResponseCode, c.reply);
        ASSERT_EQ(sink.received().size(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(sink.received()[0].data, "Subject: t\r\n\r\n.hidden dot\r\n");
        }
    }
}

TEST_F(SMTPClientTest, LogsInOnlyOverVerifiedTLS) {
    sink.setCredentials("ada", "s3cret");
    SMTPRequest r = request();
    r.username = "ada";
    r.password = Secret("s3cret");
    EXPECT_EQ(SMTPClient::send(r, bytes("x\r\n")).status, DeliveryStatus::Success);
    EXPECT_EQ(sink.received().at(0).authUser, "ada");

    r.password = Secret("wrong");
    EXPECT_EQ(SMTPClient::send(r, bytes("x\r\n")).status, DeliveryStatus::PermanentFailure);

    // A server whose certificate is not trusted gets nothing, not even the login.
    sink.clear();
    r.password = Secret("s3cret");
    r.caFile = folder.path() + "/missing.pem";
    PVDeliveryResult untrusted = SMTPClient::send(r, bytes("x\r\n"));
    EXPECT_EQ(untrusted.status, DeliveryStatus::TransientFailure);
    EXPECT_EQ(sink.attempts(), 0u);
}

TEST_F(SMTPClientTest, RefusesUnsafeRequests) {
    for (auto mutate : std::vector<std::function<void(SMTPRequest&)>>{
             [](SMTPRequest& r) { r.url = "http://127.0.0.1:1"; },
             [](SMTPRequest& r) { r.from = "ada@example.org>\r\nRCPT TO:<evil@example.org"; },
             [](SMTPRequest& r) { r.recipients = {}; },
             [](SMTPRequest& r) { r.recipients = {"bo@example.org\r\nDATA"}; }}) {
        SMTPRequest r = request();
        mutate(r);
        EXPECT_EQ(SMTPClient::send(r, bytes("x\r\n")).status, DeliveryStatus::PermanentFailure);
    }
    EXPECT_EQ(sink.attempts(), 0u);
}

// Kept connections: the next message goes on the same session, a failure or a
// server that hung up starts a new one, and no message is ever sent twice.
TEST_F(SMTPClientTest, KeptConnectionsCarryTheNextMessagesAndNeverSendOneTwice) {
    struct Case {
        const char* name;
        std::size_t messagesPerConnection;  // sink closes after this many (0: never)
        int refused;                        // 1-based message the sink answers 451 to (0: none)
        std::size_t connections;
        std::size_t accepted;
    };
    for (const Case c : {Case{"one session for all", 0, 0, 1, 4}, Case{"a refusal closes its session", 0, 2, 2, 3},
                         Case{"server hangs up after each message", 1, 0, 4, 4},
                         Case{"server hangs up after two", 2, 0, 2, 4}}) {
        sink.clear();
        sink.setMessagesPerConnection(c.messagesPerConnection);
        int seen = 0;
        sink.setReplyForData([&](const SMTPSink::Envelope&) { return ++seen == c.refused ? 451 : 250; });
        {
            SMTPConnectionCache connections;
            for (int i = 1; i <= 4; ++i) {
                SMTPRequest r = request();
                r.recipients = {"m" + std::to_string(i) + "@example.org"};
                auto result = connections.send(r, bytes("Subject: " + std::to_string(i) + "\r\n\r\nbody\r\n"));
                EXPECT_EQ(result.status, i == c.refused ? DeliveryStatus::TransientFailure : DeliveryStatus::Success) << c.name << " " << i;
            }
        }
        EXPECT_EQ(sink.connections(), c.connections) << c.name;
        EXPECT_EQ(sink.attempts(), 4u) << c.name;
        auto received = sink.received();
        ASSERT_EQ(received.size(), c.accepted) << c.name;
        std::set<std::string> recipients;
        for (const auto& e : received) recipients.insert(e.recipients.at(0));
        EXPECT_EQ(recipients.size(), c.accepted) << c.name;
    }
}

// A session kept for one server is not used for a request with other trust
// anchors: an untrusted server still gets nothing.
TEST_F(SMTPClientTest, KeptConnectionsAreNotSharedAcrossTrustAnchors) {
    SMTPConnectionCache connections;
    EXPECT_EQ(connections.send(request(), bytes("x\r\n")).status, DeliveryStatus::Success);
    SMTPRequest untrusted = request();
    untrusted.caFile = folder.path() + "/missing.pem";
    EXPECT_EQ(connections.send(untrusted, bytes("y\r\n")).status, DeliveryStatus::TransientFailure);
    EXPECT_EQ(sink.attempts(), 1u);
    EXPECT_EQ(connections.openConnections(), 1u);
}
