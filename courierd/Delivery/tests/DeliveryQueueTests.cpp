#include "CourierqTestSupport.h"
#include "Foundation/TestRunLoop.h"
#include "Log/Log.h"
#include "Mail/PVError.h"
#include "MessagePersistenceDeliveryInfo.h"
#include "PVDeliveryQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace vorn;
using courierq::testing::draft;
using courierq::testing::MailFixture;
using courierq::testing::messageBody;
using courierq::testing::tagOf;

namespace {

struct DeliveryQueueTest : ::testing::Test, MailFixture {
    TestRunLoop loop;
    vorn::NotificationCenter center;
    NetworkController network;
    PowerController power;
    std::atomic<std::uint64_t> freeBytes{1ull << 32};
    std::vector<Dictionary> finished;
    std::mutex finishedMutex;

    std::shared_ptr<PVDiskFreeSpaceMonitor> makeMonitor() {
        return PVDiskFreeSpaceMonitor::make({.systemSpace = [this]() -> Expected<Dictionary> {
                                                 return Dictionary{{"PVFileSystemTotalSize", 1ll << 40},
                                                                   {"PVFileSystemFreeSize", freeBytes.load()}};
                                             },
                                             .simulateCritical = [] { return false; },
                                             .center = &center});
    }

    std::shared_ptr<PVDeliveryQueue> makeQueue(std::shared_ptr<PVDiskFreeSpaceMonitor> monitor = nullptr) {
        center.addObserver(PVDeliveryQueueProcessingFinishedNotification, nullptr, [this](const vorn::Notification& n) {
            std::lock_guard lock(finishedMutex);
            finished.push_back(n.userInfo);
        });
        PVDeliveryQueue::Configuration c;
        c.library = library;
        c.deliveryContext = MailDeliveryContext{library, credentials, sink.caFile(), 20};
        c.runsAsCurrentUser = monitor != nullptr;
        c.freeSpaceMonitor = monitor;
        c.center = &center;
        c.network = &network;
        c.power = &power;
        c.pauseBetweenMessages = 0;
        auto queue = PVDeliveryQueue::make(c);
        made.push_back(queue);
        if (monitor) monitors.push_back(monitor);
        return queue;
    }

    PVDeliveryQueue::Configuration fakeDeliveryConfiguration() {
        PVDeliveryQueue::Configuration c;
        c.library = library;
        c.center = &center;
        c.network = &network;
        c.power = &power;
        c.pauseBetweenMessages = 0;
        return c;
    }

    // Nothing of a queue may still run once the test's run loop is gone.
    void TearDown() override {
        for (auto& m : monitors) m->statusQueue()->drain();
        for (auto& q : made) q->waitUntilIdle();
        loop.runUntilIdle();
    }
    std::vector<std::shared_ptr<PVDeliveryQueue>> made;
    std::vector<std::shared_ptr<PVDiskFreeSpaceMonitor>> monitors;

    PVLibraryMessage queueMessage(PVDeliveryQueue& queue, const std::string& tag, std::size_t size, const std::string& acct = "ada") {
        return *queue.append(draft(acct), messageBody(tag, size));
    }

    std::vector<PVLibraryMessage> outbox() { return *library->messagesInMailbox(library->outboxMailbox()->rowID); }

    std::vector<std::string> deliveredTags() {
        std::vector<std::string> out;
        for (const auto& e : sink.received()) out.push_back(tagOf(e.data));
        return out;
    }

    MessageDeliveryInfo record(const PVLibraryMessage& m) {
        return *MessagePersistenceDeliveryInfo::deliveryInfoForMessage(*library, m);
    }

    // Work hops between the queue's threads and the main loop several times;
    // settled is two rounds in a row in which none of them had anything to do.
    void settle(PVDeliveryQueue& queue, const std::shared_ptr<PVDiskFreeSpaceMonitor>& monitor = nullptr) {
        int quietRounds = 0;
        for (int round = 0; round < 200 && quietRounds < 2; ++round) {
            if (monitor) monitor->statusQueue()->drain();
            queue.waitUntilIdle();
            quietRounds = loop.runOnce(0) ? 0 : quietRounds + 1;
        }
        loop.runUntilIdle();
    }
};

}  // namespace

TEST_F(DeliveryQueueTest, SendsSmallestFirstAndRemovesOnlyAcceptedMessages) {
    auto queue = makeQueue();
    auto small = queueMessage(*queue, "5KB", 5 * 1024);
    auto large = queueMessage(*queue, "2MB", 2 * 1024 * 1024);
    auto medium = queueMessage(*queue, "40KB", 40 * 1024);
    settle(*queue);
    EXPECT_EQ(queue->numberOfPendingMessages(), 3u);

    // --print lists the largest first.
    std::string diagnostics = queue->copyDiagnosticInformation();
    EXPECT_NE(diagnostics.find("  state: PVDeliveryQueueStateReady"), std::string::npos);
    auto at = [&](const PVLibraryMessage& m) { return diagnostics.find(m.description() + " -- "); };
    EXPECT_LT(at(large), at(medium));
    EXPECT_LT(at(medium), at(small));

    std::vector<bool> stillInOutboxWhenAccepted;
    sink.setReplyForData([&](const SMTPSink::Envelope&) {
        stillInOutboxWhenAccepted.push_back(outbox().size() == 3 - stillInOutboxWhenAccepted.size());
        return 250;
    });
    queue->processQueueAndPlaySoundOnSuccess(true, false);
    settle(*queue);

    EXPECT_EQ(deliveredTags(), (std::vector<std::string>{"5KB", "40KB", "2MB"}));
    EXPECT_EQ(stillInOutboxWhenAccepted, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(queue->numberOfPendingMessages(), 0u);
    EXPECT_TRUE(queue->isReady());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].array("sent")->size(), 3u);
    EXPECT_EQ(finished[0].integer("playSound"), 1);
    EXPECT_EQ(power.assertionCount("com.quorvin.message.delivery"), 0);
}

TEST_F(DeliveryQueueTest, TemporaryRejectionKeepsTheMessageAndUpdatesItsRecord) {
    auto queue = makeQueue();
    auto message = queueMessage(*queue, "m", 1000);
    sink.setReplyForData([](const SMTPSink::Envelope&) { return 451; });
    queue->processQueueAndPlaySoundOnSuccess(true, false);
    settle(*queue);

    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_TRUE(outbox()[0].hasFlag(MessageFlags::QueuedForDelivery));
    EXPECT_FALSE(outbox()[0].hasFlag(MessageFlags::IsBeingDelivered));
    auto info = record(message);
    EXPECT_EQ(info.numberOfFailures(), 1);
    EXPECT_EQ(info.lastStatus(), DeliveryStatus::TransientFailure);
    EXPECT_TRUE(info.lastAttempt());
    EXPECT_EQ(info.messageSize(), 1000u);
    Error error = queue->lastErrorForMessage(message);
    EXPECT_TRUE(error.is(PVMessageErrorDomain, 1030));
    EXPECT_EQ(error.userInfo.string("account"), "ada");
    EXPECT_EQ(finished.at(0).array("failed")->size(), 1u);
    EXPECT_EQ(finished.at(0).integer("playSound"), 0);
    EXPECT_EQ(queue->numberOfPendingMessages(), 1u);

    // A locale change forgets the stored error.
    center.post(vorn::kCurrentLocaleDidChangeNotification, nullptr, {});
    settle(*queue);
    EXPECT_EQ(queue->lastErrorForMessage(message).userInfo.integer("MailErrorHandlerDoNotSanitize"), 1);
}

TEST_F(DeliveryQueueTest, PermanentRejectionIsMarkedAndOnlyAForcedRunRetries) {
    auto queue = makeQueue();
    auto message = queueMessage(*queue, "m", 1000);
    sink.setReplyForData([](const SMTPSink::Envelope&) { return 554; });
    queue->processQueue();
    settle(*queue);
    EXPECT_EQ(record(message).lastStatus(), DeliveryStatus::PermanentFailure);
    EXPECT_EQ(sink.attempts(), 1u);

    queue->processQueue();
    settle(*queue);
    EXPECT_EQ(sink.attempts(), 1u);

    sink.setReplyForData([](const SMTPSink::Envelope&) { return 250; });
    queue->processQueueAndPlaySoundOnSuccess(false, true);
    settle(*queue);
    EXPECT_EQ(sink.received().size(), 1u);
    EXPECT_TRUE(outbox().empty());
}

TEST_F(DeliveryQueueTest, CriticalFreeSpaceSuspendsDeliveryAndRecoveryResumesIt) {
    auto monitor = makeMonitor();
    auto queue = makeQueue(monitor);
    EXPECT_TRUE(queue->isSuspended());
    settle(*queue, monitor);
    EXPECT_TRUE(queue->isReady());
    queueMessage(*queue, "m", 1000);
    settle(*queue, monitor);

    freeBytes = 100ull << 20;
    loop.advanceBy(PVDiskFreeSpaceMonitor::kInterval);
    settle(*queue, monitor);
    EXPECT_TRUE(queue->isSuspended());
    queue->processQueue();
    settle(*queue, monitor);
    EXPECT_EQ(sink.attempts(), 0u);

    // Mail added while suspended is counted on resume.
    queueMessage(*queue, "n", 1000);
    freeBytes = 1ull << 32;
    loop.advanceBy(PVDiskFreeSpaceMonitor::kInterval);
    settle(*queue, monitor);
    EXPECT_TRUE(queue->isReady());
    EXPECT_EQ(queue->numberOfPendingMessages(), 2u);
    queue->processQueue();
    settle(*queue, monitor);
    EXPECT_EQ(sink.received().size(), 2u);
}

TEST_F(DeliveryQueueTest, OrphanedMessagesLeaveTheOutboxButAreNotLost) {
    auto queue = makeQueue();
    auto orphan = queueMessage(*queue, "orphan", 500, "removed-account");
    settle(*queue);
    EXPECT_TRUE(outbox().empty());
    auto kept = library->messageWithLibraryID(orphan.libraryID);
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->mailboxID, library->localMailbox(MailboxType::Unsent)->rowID);
    EXPECT_TRUE(library->bodyData(**kept));
}

TEST_F(DeliveryQueueTest, WithoutAnyAccountNothingCountsAsOrphaned) {
    library->removeAccount("ada");
    auto queue = makeQueue();
    queueMessage(*queue, "m", 500);
    settle(*queue);
    EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(DeliveryQueueTest, InactiveAccountMessagesAreNotCountedOrAttempted) {
    auto queue = makeQueue();
    auto message = queueMessage(*queue, "m", 500);
    library->setAccountActive("ada", false);
    center.post(MailApplicationDidChangeAccounts, nullptr, {});
    settle(*queue);
    EXPECT_EQ(queue->numberOfPendingMessages(), 0u);
    queue->processQueueAndPlaySoundOnSuccess(false, true);
    settle(*queue);
    EXPECT_EQ(sink.attempts(), 0u);
}

TEST_F(DeliveryQueueTest, MessagesLeftBeingDeliveredAreQueuedAgainAtStart) {
    auto outboxBox = library->outboxMailbox();
    PVLibraryMessage m = draft("ada");
    m.flags = MessageFlags::IsBeingDelivered;
    auto added = *library->addMessage(outboxBox->rowID, m, messageBody("x", 300));
    auto queue = makeQueue();
    auto now = *library->messageWithLibraryID(added.libraryID);
    EXPECT_FALSE(now->hasFlag(MessageFlags::IsBeingDelivered));
    EXPECT_TRUE(now->hasFlag(MessageFlags::QueuedForDelivery));
}

TEST_F(DeliveryQueueTest, SynchronousDeliveryKeepsAFailedCopyQueued) {
    auto queue = makeQueue();
    sink.setReplyForData([](const SMTPSink::Envelope&) { return 451; });
    auto delivery = std::make_shared<PVOutgoingMessageDelivery>(draft("ada"), MailDeliveryContext{library, credentials, sink.caFile(), 20});
    PVDeliveryResult failed = queue->deliverSynchronously(delivery, messageBody("sync", 400));
    EXPECT_EQ(failed.status, DeliveryStatus::FailedKeptInOutbox);
    ASSERT_TRUE(failed.error);
    EXPECT_TRUE(failed.error->is(PVEmailErrorDomain, 1));
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_TRUE(outbox()[0].hasFlag(MessageFlags::QueuedForDelivery));
    EXPECT_EQ(record(outbox()[0]).numberOfFailures(), 1);

    sink.setReplyForData([](const SMTPSink::Envelope&) { return 250; });
    auto again = std::make_shared<PVOutgoingMessageDelivery>(draft("ada"), MailDeliveryContext{library, credentials, sink.caFile(), 20});
    EXPECT_EQ(queue->deliverSynchronously(again, messageBody("sync2", 400)).status, DeliveryStatus::Success);
    EXPECT_EQ(outbox().size(), 1u);  // only the earlier failed copy is left
    settle(*queue);
}

TEST_F(DeliveryQueueTest, SynchronousDeliveryWithoutFreeSpaceTouchesNothing) {
    freeBytes = 1;
    auto monitor = makeMonitor();
    auto queue = makeQueue(monitor);
    settle(*queue, monitor);
    auto delivery = std::make_shared<PVOutgoingMessageDelivery>(draft("ada"), MailDeliveryContext{library, credentials, sink.caFile(), 20});
    PVDeliveryResult result = queue->deliverSynchronously(delivery, messageBody("x", 100));
    EXPECT_EQ(result.status, DeliveryStatus::TransientFailure);
    EXPECT_TRUE(result.error && result.error->is(kPOSIXErrorDomain, 28));
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(sink.attempts(), 0u);
}

TEST_F(DeliveryQueueTest, EmptyQueueStaysReadyAndSaysWhy) {
    LogCapture capture(LogLevel::Info);
    auto queue = makeQueue();
    queue->processQueue();
    settle(*queue);
    EXPECT_TRUE(queue->isReady());
    EXPECT_TRUE(capture.contains("processQueue: queue is empty (no messages from active accounts)"));
}

// MARK: - Send policy

TEST_F(DeliveryQueueTest, SendPolicyTable) {
    auto queue = makeQueue();
    struct Case {
        const char* name;
        std::uint64_t flags;
        bool focused;
        bool forceAll;
        std::optional<MessageDeliveryInfo> info;  // nullopt: no record at all
        bool fatPipe;
        bool send;
    };
    auto info = [](std::int64_t failures, std::int64_t cellular, std::int64_t status, std::uint64_t size) {
        MessageDeliveryInfo i(Date(0));
        i.setNumberOfFailures(failures);
        i.setFailedCellularAttempts(cellular);
        i.setLastStatus(status);
        i.setMessageSize(size);
        return i;
    };
    const std::uint64_t big = 10485760;
    const Case cases[] = {
        {"fresh", 0, false, false, info(0, 0, 0, 100), false, true},
        {"focused", 0, true, true, info(0, 0, 0, 100), true, false},
        {"deleted even forced", MessageFlags::IsDeleted, false, true, info(0, 0, 0, 100), true, false},
        {"in progress even forced", MessageFlags::IsBeingDelivered, false, true, info(0, 0, 0, 100), true, false},
        {"no record", 0, false, false, std::nullopt, true, false},
        {"no record forced", 0, false, true, std::nullopt, true, true},
        {"permanent", 0, false, false, info(1, 0, 7, 100), true, false},
        {"permanent forced", 0, false, true, info(1, 0, 7, 100), true, true},
        {"nine failures", 0, false, false, info(9, 0, 2, 100), true, true},
        {"ten failures", 0, false, false, info(10, 0, 2, 100), true, false},
        {"ten failures forced", 0, false, true, info(10, 0, 2, 100), true, true},
        {"exactly the size limit", 0, false, false, info(4, 4, 2, big), false, true},
        {"one byte over, slow link", 0, false, false, info(4, 4, 2, big + 1), false, false},
        {"one byte over, fast link", 0, false, false, info(4, 4, 2, big + 1), true, true},
        {"three cellular failures", 0, false, false, info(4, 3, 2, big + 1), false, true},
        {"not transient", 0, false, false, info(4, 4, 1, big + 1), false, true},
    };
    for (const auto& c : cases) {
        auto message = *library->addMessage(library->localMailbox(MailboxType::Drafts)->rowID, draft("ada"), {'x'});
        message.flags = c.flags;
        if (c.info) MessagePersistenceDeliveryInfo::setDeliveryInfo(*library, *c.info, message);
        center.post(PVUIFocusedMessageDidChange, nullptr,
                     c.focused ? Dictionary{{"libraryID", message.libraryID}} : Dictionary{});
        settle(*queue);
        network.setFatPipe(c.fatPipe);
        DeliveryOptions options;
        options.forceAll = c.forceAll;
        EXPECT_EQ(queue->_shouldSend(message, options), c.send) << c.name;
    }
}

TEST_F(DeliveryQueueTest, FailedAttemptsUpdateTheRecordTable) {
    auto queue = makeQueue();
    struct Case {
        std::int64_t status;
        double duration;
        bool wifi;
        std::int64_t cellular;
    };
    for (const Case c : {Case{2, 1.5, false, 1}, Case{2, 0.0, false, 0}, Case{2, 1.5, true, 0}, Case{7, 1.5, false, 0}}) {
        auto message = queueMessage(*queue, "m", 200);
        PVDeliveryResult result(c.status);
        result.duration = c.duration;
        result.usedWifi = c.wifi;
        queue->_updateDeliveryInfoFromResult(result, message);
        auto info = record(message);
        EXPECT_EQ(info.numberOfFailures(), 1);
        EXPECT_EQ(info.lastStatus(), c.status);
        EXPECT_EQ(info.failedCellularAttempts(), c.cellular) << c.status << " " << c.duration << " " << c.wifi;
        EXPECT_TRUE(info.lastAttempt());
    }
    // A message without a record gets none.
    auto bare = *library->addMessage(library->outboxMailbox()->rowID, draft("ada"), {'x'});
    queue->_updateDeliveryInfoFromResult(PVDeliveryResult(2), bare);
    EXPECT_FALSE(MessagePersistenceDeliveryInfo::deliveryInfoForMessage(*library, bare));
    settle(*queue);
}

TEST_F(DeliveryQueueTest, RecordlessMessagesSortFirstAndAreSentOnlyWhenForced) {
    auto queue = makeQueue();
    queueMessage(*queue, "with-record", 300);
    PVLibraryMessage bare = draft("ada");
    bare.flags = MessageFlags::QueuedForDelivery;
    auto added = *library->addMessage(library->outboxMailbox()->rowID, bare, messageBody("bare", 5000));
    auto sorted = queue->_sortedMessages();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted.back().libraryID, added.libraryID);

    queue->processQueue();
    settle(*queue);
    EXPECT_EQ(deliveredTags(), (std::vector<std::string>{"with-record"}));
    queue->processQueueAndPlaySoundOnSuccess(false, true);
    settle(*queue);
    EXPECT_EQ(deliveredTags(), (std::vector<std::string>{"with-record", "bare"}));
}

// MARK: - Requests during a run

namespace {

// A delivery that runs a step in the middle of its attempt, then accepts.
class SteppingDelivery : public PVMessageDelivery {
public:
    SteppingDelivery(PVLibraryMessage m, std::function<void()> step) : PVMessageDelivery(std::move(m)), step_(std::move(step)) {}
    Kind kind() const override { return Kind::Outgoing; }
    PVDeliveryResult deliverSynchronously(const std::function<void(bool)>& completion) override {
        if (step_) step_();
        completion(false);
        return PVDeliveryResult(DeliveryStatus::Success);
    }

private:
    std::function<void()> step_;
};

// Sends a request from inside a run and waits (bounded) until the state
// queue has taken it: whenStartedUp answers in the queue's order.
void requestAndWait(PVDeliveryQueue& queue, const std::function<void()>& request) {
    request();
    std::promise<void> taken;
    queue.whenStartedUp([&] { taken.set_value(); });
    EXPECT_EQ(taken.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace

TEST_F(DeliveryQueueTest, ProcessRequestDuringARunRestartsItUnforced) {
    std::weak_ptr<PVDeliveryQueue> weakQueue;
    std::vector<std::int64_t> attempted;
    std::mutex attemptedMutex;
    PVDeliveryQueue::Configuration c = fakeDeliveryConfiguration();
    c.deliveryFactory = [&](const PVLibraryMessage& m) {
        bool first = false;
        {
            std::lock_guard lock(attemptedMutex);
            first = attempted.empty();
            attempted.push_back(m.libraryID);
        }
        return std::make_shared<SteppingDelivery>(m, [&, first] {
            if (auto q = weakQueue.lock(); q && first) requestAndWait(*q, [&] { q->processQueue(); });
        });
    };
    center.addObserver(PVDeliveryQueueProcessingFinishedNotification, nullptr, [this](const vorn::Notification& n) {
        std::lock_guard lock(finishedMutex);
        finished.push_back(n.userInfo);
    });
    auto queue = PVDeliveryQueue::make(c);
    made.push_back(queue);
    weakQueue = queue;
    auto small = queueMessage(*queue, "small", 100);
    auto refused = queueMessage(*queue, "refused", 5000);
    MessageDeliveryInfo permanent = record(refused);
    permanent.setLastStatus(DeliveryStatus::PermanentFailure);
    MessagePersistenceDeliveryInfo::setDeliveryInfo(*library, permanent, refused);

    queue->processQueueAndPlaySoundOnSuccess(false, true);  // forced: would try the refused one too
    settle(*queue);
    // The first run stopped after its current message; the new run is unforced and skips it.
    EXPECT_EQ(attempted, (std::vector<std::int64_t>{small.libraryID}));
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].array("sent")->size(), 1u);
    EXPECT_TRUE(finished[1].array("sent")->empty());
    EXPECT_TRUE(queue->isReady());
}

TEST_F(DeliveryQueueTest, SuspendDuringARunStopsAfterTheCurrentMessage) {
    std::weak_ptr<PVDeliveryQueue> weakQueue;
    std::atomic<int> attempts{0};
    PVDeliveryQueue::Configuration c = fakeDeliveryConfiguration();
    c.deliveryFactory = [&](const PVLibraryMessage& m) {
        bool first = attempts++ == 0;
        return std::make_shared<SteppingDelivery>(m, [&, first] {
            if (auto q = weakQueue.lock(); q && first) requestAndWait(*q, [&] { q->suspend(); });
        });
    };
    auto queue = PVDeliveryQueue::make(c);
    made.push_back(queue);
    weakQueue = queue;
    queueMessage(*queue, "a", 100);
    queueMessage(*queue, "b", 200);
    queue->processQueue();
    settle(*queue);
    EXPECT_EQ(attempts.load(), 1);
    EXPECT_TRUE(queue->isSuspended());
    EXPECT_EQ(queue->numberOfPendingMessages(), 1u);
    queue->resume();  // adequate free space: back to Ready, no run
    settle(*queue);
    EXPECT_TRUE(queue->isReady());
    EXPECT_EQ(attempts.load(), 1);
}
