#include "Foundation/TestRunLoop.h"
#include "Quendle/QNDClientRequestOperation.h"
#include "TaskTestSupport.h"
#include "TransportConnectors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace qndtest;
using ::testing::ElementsAre;

namespace {

// The same behaviour over every transport: loopback, KIP (Unix socket) and TLS.
class TaskSessionTest : public ::testing::TestWithParam<std::string> {
protected:
    vorn::TestRunLoop loop;
    std::unique_ptr<Connector> connector = makeConnector(GetParam());
    std::shared_ptr<RecordingServerDelegate> serverDelegate = std::make_shared<RecordingServerDelegate>();
    std::shared_ptr<QNDTaskServer> server = QNDTaskServer::make();
    std::shared_ptr<RecordingClientDelegate> clientDelegate = std::make_shared<RecordingClientDelegate>();
    std::shared_ptr<QNDClientSession> client = QNDClientSession::make({{"ClientName", "settings"}});

    void SetUp() override {
        server->setDelegate(serverDelegate);
        server->setRequestClasses(serverClasses());
        client->setDelegate(clientDelegate);
        client->setResultClasses(resultClasses());
    }

    bool pumpUntil(const std::function<bool()>& done) { return loop.runUntil(done, 10.0); }

    void connect() {
        connector->connect(*server, *client);
        ASSERT_TRUE(pumpUntil([&] { return client->isConnected(); }));
        ASSERT_TRUE(pumpUntil([&] { return !server->connectedClientSessions().empty(); }));
    }

    std::shared_ptr<QNDClientRequestOperation> send(std::shared_ptr<vorn::Coding> request) {
        return client->enqueuedOperationForRequest(std::move(request));
    }

    bool finish(const std::shared_ptr<QNDClientRequestOperation>& op) {
        return pumpUntil([&] { return op->isFinished(); });
    }

    std::shared_ptr<QNDTaskSession> session() { return server->clientSessions().at(0); }
};

TEST_P(TaskSessionTest, RequestIsAnsweredWithItsResultInTheDelegateOrder) {
    connect();
    auto op = send(std::make_shared<EchoRequest>("hello"));
    ASSERT_TRUE(finish(op));
    ASSERT_FALSE(op->error()) << op->error()->description();
    auto result = std::dynamic_pointer_cast<EchoResultObject>(op->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "hello");
    EXPECT_THAT(serverDelegate->events,
                ElementsAre("shouldConnect", "didConnect", "operationForRequest EchoRequest", "enqueue"));
    EXPECT_EQ(session()->clientUserInfo().string("ClientName"), "settings");
}

TEST_P(TaskSessionTest, RefusedRequestsEndWithTheRightError) {
    connect();
    struct Case {
        std::shared_ptr<vorn::Coding> request;
        vorn::Error expected;
    };
    const std::vector<Case> cases = {
        {std::make_shared<FailRequest>(9), vorn::Error("Test", 9)},
        {std::make_shared<EchoRequest>(""), QNDInvalidParameterError("request.text")},
        {std::make_shared<UnservedRequest>(),
         QNDErrorWithCodeAndUserInfo(QNDErrorCodeNoOperation, {{kQNDErrorRequestNameKey, "UnservedRequest"}})},
        {std::make_shared<StrangerRequest>(),
         QNDErrorWithCodeAndUserInfo(QNDErrorCodeNoOperation, {{kQNDErrorRequestNameKey, "StrangerRequest"}})},
    };
    for (const auto& c : cases) {
        auto op = send(c.request);
        ASSERT_TRUE(finish(op));
        ASSERT_TRUE(op->error()) << c.request->className();
        EXPECT_EQ(*op->error(), c.expected) << op->error()->description();
    }
    // The unregistered class never reached the delegate.
    EXPECT_EQ(std::count(serverDelegate->events.begin(), serverDelegate->events.end(), "operationForRequest StrangerRequest"), 0);
}

TEST_P(TaskSessionTest, CancelledOperationEndsWith404OnBothSides) {
    connect();
    auto op = send(std::make_shared<WaitRequest>());
    ASSERT_TRUE(pumpUntil([&] { return serverDelegate->operations.size() == 1 && serverDelegate->operations[0]->isExecuting(); }));
    op->cancel();
    ASSERT_TRUE(finish(op));
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    EXPECT_TRUE(serverDelegate->operations[0]->isCancelled());
}

TEST_P(TaskSessionTest, ProgressAndNotificationsTravelBothWays) {
    connect();
    auto op = send(std::make_shared<WaitRequest>());
    struct Sink : QNDTaskOperationNotificationDelegate {
        std::vector<std::string> names;
        void taskOperationDidPostNotification(QNDTaskOperation&, const std::string& name, const vorn::Dictionary&) override {
            names.push_back(name);
        }
    };
    auto sink = std::make_shared<Sink>();
    op->setNotificationDelegate(sink);
    ASSERT_TRUE(pumpUntil([&] { return op->completedUnitCount() == 3 && !sink->names.empty(); }));
    EXPECT_EQ(op->totalUnitCount(), 10);
    EXPECT_THAT(sink->names, ElementsAre("started"));
    op->sendNotification("finish", {{"text", "done"}});
    ASSERT_TRUE(finish(op));
    auto result = std::dynamic_pointer_cast<EchoResultObject>(op->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "done");
}

TEST_P(TaskSessionTest, ANotificationSentBeforeTheRequestLeftFollowsIt) {
    connect();
    auto op = send(std::make_shared<WaitRequest>());
    op->sendNotification("finish", {{"text", "early"}});  // the request is not on the wire yet
    ASSERT_TRUE(finish(op));
    auto result = std::dynamic_pointer_cast<EchoResultObject>(op->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, "early");
}

TEST_P(TaskSessionTest, SessionNotificationsAndServerUserInfoReachTheClient) {
    server->setUserInfo(vorn::Dictionary{{"BaseStudent", "s1"}});
    connect();
    EXPECT_EQ(client->serverUserInfo().string("BaseStudent"), "s1");
    server->postNotification("to-all", {{"k", 1}});
    session()->postNotification("to-one");
    server->setUserInfo(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return clientDelegate->notifications.size() == 2 && client->serverUserInfo().empty(); }));
    EXPECT_EQ(clientDelegate->notifications[0].first, "to-all");
    EXPECT_EQ(clientDelegate->notifications[0].second.integer("k"), 1);
    EXPECT_EQ(clientDelegate->notifications[1].first, "to-one");
}

TEST_P(TaskSessionTest, BrokenConnectionMidRequestInterruptsBothAndTheSessionReconnects) {
    connect();
    auto uuid = session()->sessionUUID();
    auto waiting = send(std::make_shared<WaitRequest>());
    ASSERT_TRUE(pumpUntil([&] { return serverDelegate->operations.size() == 1 && serverDelegate->operations[0]->isExecuting(); }));

    connector->sever();
    ASSERT_TRUE(finish(waiting));
    EXPECT_TRUE(waiting->error()->is(QNDErrorDomain, QNDErrorCodeInterrupted));
    ASSERT_TRUE(pumpUntil([&] { return server->connectedClientSessions().empty(); }));
    EXPECT_THAT(clientDelegate->events, ElementsAre("connected", "interrupted 5"));

    connect();
    auto again = send(std::make_shared<EchoRequest>("again"));
    ASSERT_TRUE(finish(again));
    ASSERT_FALSE(again->error()) << again->error()->description();
    // The abandoned request was cancelled on the server once the client came back.
    ASSERT_TRUE(pumpUntil([&] { return serverDelegate->operations[0]->isFinished(); }));
    EXPECT_TRUE(serverDelegate->operations[0]->error()->is(QNDErrorDomain, QNDErrorCodeCancelled));
    ASSERT_EQ(server->clientSessions().size(), 1u);
    EXPECT_EQ(session()->sessionUUID(), uuid);
    EXPECT_THAT(serverDelegate->events,
                ElementsAre("shouldConnect", "didConnect", "operationForRequest WaitRequest", "enqueue", "didInterrupt 5",
                            "didDisconnect", "shouldReconnect", "didConnect", "operationForRequest EchoRequest", "enqueue"));
}

TEST_P(TaskSessionTest, ServerInvalidationEndsTheSessionForTheClient) {
    connect();
    auto waiting = send(std::make_shared<WaitRequest>());
    ASSERT_TRUE(pumpUntil([&] { return serverDelegate->operations.size() == 1; }));
    session()->invalidateWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeSessionInvalidated));
    ASSERT_TRUE(finish(waiting));
    EXPECT_TRUE(waiting->error()->is(QNDErrorDomain, QNDErrorCodeSessionInvalidated));
    ASSERT_TRUE(pumpUntil([&] { return client->state() == QNDClientSession::State::Invalidated; }));
    EXPECT_THAT(clientDelegate->events, ElementsAre("connected", "invalidated 4"));
    EXPECT_TRUE(server->clientSessions().empty());
    EXPECT_THAT(serverDelegate->events,
                ElementsAre("shouldConnect", "didConnect", "operationForRequest WaitRequest", "enqueue", "didDisconnect",
                            "didInvalidate"));
    loop.runUntilIdle();
    EXPECT_TRUE(serverDelegate->operations[0]->isCancelled());
}

TEST_P(TaskSessionTest, ClientInvalidationReachesTheServerAsInterruption503) {
    connect();
    client->invalidate();
    ASSERT_TRUE(pumpUntil([&] { return server->clientSessions().empty(); }));
    EXPECT_THAT(serverDelegate->events, ElementsAre("shouldConnect", "didConnect", "didInterrupt 503", "didDisconnect", "didInvalidate"));
}

INSTANTIATE_TEST_SUITE_P(Transports, TaskSessionTest, ::testing::Values("loopback", "kip", "tls"),
                         [](const auto& info) { return info.param; });

}  // namespace
