#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "KIP/KIPConnection.h"
#include "KIP/KIPListener.h"
#include "KIP/SystemNotificationCenter.h"
#include "KIP/tests/KIPTestSupport.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class AcceptAll : public KIPListenerDelegate {
public:
    std::shared_ptr<KIPExportedObject> exported = KIPExportedObject::make();
    std::vector<bool> privileged;
    bool shouldAcceptNewConnection(KIPListener&, const std::shared_ptr<KIPConnection>& c) override {
        privileged.push_back(c->isPrivileged());
        c->setExportedObject(exported);
        c->resume();
        return true;
    }
};

struct KipctlTest : ::testing::Test {
    TestRunLoop loop;
    test::TemporaryRoot root;
    LogCapture logs;

    struct Run {
        int status;
        std::string output;
    };
    Run kipctl(std::vector<std::string> args) {
        args.insert(args.begin(), {KIPCTL, "--root", root.path()});
        test::ChildProcess child(std::move(args));
        int status = child.exitStatus(loop);
        return {status, child.output()};
    }
};

TEST_F(KipctlTest, CallPrintsTheReplyAsJSONAndFailuresSetTheExitStatus) {
    auto gate = std::make_shared<AcceptAll>();
    gate->exported->handle("echo", [](const Dictionary& args, KIPReply reply) {
        Dictionary out = args;
        out.set("blob", Data{0xAB, 0x01});
        out.set("list", Array{1, "two\n"});
        reply(out);
    });
    gate->exported->handle("fail", [](const Dictionary&, KIPReply reply) { reply(makeUnexpected(Error("LYErrorDomain", 7))); });
    auto listener = KIPListener::make("com.quorvin.test.kipctl");
    listener->setDelegate(gate);
    ASSERT_FALSE(listener->resume().has_value());

    auto ok = kipctl({"call", "--privileged", "com.quorvin.test.kipctl", "echo", "n=3", "on=true", "name=Room 4", "x=1.5"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.output,
              "{\n  \"blob\": {\"data\": \"ab01\"},\n  \"list\": [\n    1,\n    \"two\\n\"\n  ],\n  \"n\": 3,\n"
              "  \"name\": \"Room 4\",\n  \"on\": true,\n  \"x\": 1.5\n}\n");
    EXPECT_EQ(gate->privileged, std::vector<bool>{true});

    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"call", "com.quorvin.test.kipctl", "fail"}, 1},
        {{"call", "com.quorvin.nobody", "echo"}, 1},
        {{"call", "com.quorvin.test.kipctl", "echo", "novalue"}, 2},
        {{"call", "com.quorvin.test.kipctl"}, 2},
        {{"frobnicate"}, 2},
        {{"--help"}, 0},
        {{"list"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        EXPECT_EQ(kipctl(c.args).status, c.status);
    }
    EXPECT_EQ(kipctl({"list"}).output, "com.quorvin.test.kipctl\n");
}

// Whole dictionaries and arrays from a shell: JSON text, or a property-list file.
TEST_F(KipctlTest, DictionaryAndArrayValuesComeAsJSONOrAPropertyListFile) {
    auto gate = std::make_shared<AcceptAll>();
    std::optional<Dictionary> received;
    gate->exported->handle("take", [&](const Dictionary& args, KIPReply reply) {
        received = args;
        reply(Dictionary{});
    });
    auto listener = KIPListener::make("com.quorvin.test.kipctl");
    listener->setDelegate(gate);
    ASSERT_FALSE(listener->resume().has_value());

    const std::string file = root.path() + "/profile.plist";
    const Dictionary profile{{"users", Array{Dictionary{{"id", "ada"}}}}, {"reference", Data{0x01, 0xFE}}};
    ASSERT_TRUE(writePropertyListFile(file, Value(profile)));
    auto run = kipctl({"call", "com.quorvin.test.kipctl", "take", R"(json={"users":[{"id":"ada"}],"reference":{"data":"01fe"}})",
                       "list=[1,\"two\"]", "file=@" + file});
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(received);
    EXPECT_EQ(*received->dictionary("json"), profile);
    EXPECT_EQ(*received->array("list"), (Array{1, "two"}));
    EXPECT_EQ(*received->dictionary("file"), profile);

    received.reset();
    for (const std::string& bad : std::vector<std::string>{"x={not json", "x=@" + root.path() + "/missing.plist", R"(x={"data":"0g"})"})
        EXPECT_EQ(kipctl({"call", "com.quorvin.test.kipctl", "take", bad}).status, 2) << bad;
    EXPECT_FALSE(received);
}

TEST_F(KipctlTest, PostAndStatesReachOtherProcesses) {
    int seen = 0;
    pid_t sender = 0;
    SystemNotificationCenter center;
    ASSERT_TRUE(center.registerObserver("com.quorvin.test.ping", nullptr, [&](const SystemNotification& n) {
                          ++seen;
                          sender = n.senderProcessIdentifier;
                      }).has_value());
    EXPECT_EQ(kipctl({"post", "com.quorvin.test.ping"}).status, 0);
    loop.runUntil([&] { return seen == 1; }, 5.0);
    EXPECT_EQ(seen, 1);
    EXPECT_NE(sender, ::getpid());

    EXPECT_EQ(kipctl({"set-state", "com.quorvin.test.state", "18446744073709551615"}).status, 0);
    EXPECT_EQ(center.state("com.quorvin.test.state").value_or(0), 18446744073709551615ull);
    ASSERT_FALSE(center.setState("com.quorvin.test.state", 12).has_value());
    EXPECT_EQ(kipctl({"get-state", "com.quorvin.test.state"}).output, "12\n");
    EXPECT_EQ(kipctl({"set-state", "com.quorvin.test.state", "-1"}).status, 2);
}

}  // namespace
}  // namespace vorn
