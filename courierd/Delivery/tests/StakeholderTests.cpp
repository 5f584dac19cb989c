#include "CourierqTestSupport.h"
#include "CourierqTool.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "MessagePersistenceDeliveryInfo.h"
#include "PVUserSyncStakeholder.h"
#include "Users/UMStakeholderEndpoint.h"
#include "Users/UMUserManagerService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <thread>
#include <unistd.h>

using namespace vorn;
using courierq::testing::draft;
using courierq::testing::MailFixture;
using courierq::testing::messageBody;

namespace {

std::string selfExecutable() {
    char buffer[PATH_MAX];
    return ::realpath("/proc/self/exe", buffer) ? buffer : "";
}

struct StakeholderTest : ::testing::Test, MailFixture {
    TestRunLoop loop;
    vorn::NotificationCenter center;
    NetworkController network;
    PowerController power;
    std::shared_ptr<UMUserManagerState> state = std::make_shared<UMUserManagerState>(folder.path() + "/State.plist");
    std::shared_ptr<UMUserManager> manager = std::make_shared<UMUserManager>(state);
    UMUserManagerService service{state};
    std::shared_ptr<PVDiskFreeSpaceMonitor> monitor;
    std::shared_ptr<PVDeliveryQueue> queue;
    std::function<std::shared_ptr<PVDeliveryQueue>()> queueFactory;
    std::vector<int> exits;
    std::mutex exitsMutex;
    std::atomic<bool> critical{false};  // the current user's free space

    void SetUp() override {
        VornRoot::setPath(folder.path());
        ASSERT_TRUE(createDirectory(folder.path() + "/system/entitlements"));
        ASSERT_TRUE(writePropertyListFile(folder.path() + "/system/entitlements/manager.plist",
                                          Dictionary{{selfExecutable(), Dictionary{{kUserManagerEntitlement, true}}}}));
        ASSERT_TRUE(service.addUser({::getuid(), "me", "Me", false}));
        ASSERT_TRUE(service.addUser({4242, "other", "Other", false}));
    }
    void TearDown() override {
        UMStakeholderEndpoint::withdraw(kCourierqSyncServiceName);
        settle();  // nothing of the queue may still run once the test's run loop is gone
        VornRoot::setPath({});
    }

    // The manager's call over KIP, to its end (bounded: the socket is real).
    void managerCall(const std::function<void(UMUserManagerService::Completion)>& start) {
        bool done = false;
        start([&](std::optional<Error> e) {
            EXPECT_FALSE(e) << e->description();
            done = true;
        });
        EXPECT_TRUE(loop.runUntil([&] { return done; }, 10.0));
    }

    // asCurrentUser: this process is the device's current user; else the sync bubble.
    std::shared_ptr<PVUserSyncStakeholder> make(bool asCurrentUser) {
        service.setCurrentUser(asCurrentUser ? ::getuid() : 4242);
        PVUserSyncStakeholder::Configuration c;
        c.manager = manager;
        queueFactory = [this, asCurrentUser] {
            if (!queue) {
                if (asCurrentUser)
                    monitor = PVDiskFreeSpaceMonitor::make({.systemSpace = []() -> Expected<Dictionary> {
                                                                return Dictionary{{"PVFileSystemTotalSize", 1ll << 40},
                                                                                  {"PVFileSystemFreeSize", 1ll << 32}};
                                                            },
                                                            .simulateCritical = [this] { return critical.load(); },
                                                            .center = &center});
                PVDeliveryQueue::Configuration q;
                q.library = library;
                q.deliveryContext = MailDeliveryContext{library, credentials, sink.caFile(), 20};
                q.runsAsCurrentUser = asCurrentUser;
                q.freeSpaceMonitor = monitor;
                q.center = &center;
                q.network = &network;
                q.power = &power;
                q.pauseBetweenMessages = 0;
                queue = PVDeliveryQueue::make(q);
            }
            return queue;
        };
        c.queue = queueFactory;
        c.center = &center;
        c.network = &network;
        c.exit = [this](int status) {
            std::lock_guard lock(exitsMutex);
            exits.push_back(status);
        };
        return PVUserSyncStakeholder::make(c);
    }

    // Messages already queued when the tool starts (the count is the queue's to take).
    void queueBeforeStart(int count) {
        for (int i = 0; i < count; ++i) {
            PVLibraryMessage waiting = draft("ada");
            waiting.flags = MessageFlags::QueuedForDelivery;
            auto added = *library->addMessage(library->outboxMailbox()->rowID, waiting, messageBody("w" + std::to_string(i), 300));
            MessagePersistenceDeliveryInfo::setDeliveryInfo(*library, MessageDeliveryInfo(), added);
        }
    }

    std::size_t outboxCount() { return library->messagesInMailbox(library->outboxMailbox()->rowID)->size(); }

    void queueMessages(PVUserSyncStakeholder&, int count) {
        queueFactory();
        for (int i = 0; i < count; ++i) queue->append(draft("ada"), messageBody("m" + std::to_string(i), 300));
        settle();
    }

    void settle() {
        for (int i = 0; i < 3; ++i) {
            if (monitor) monitor->statusQueue()->drain();
            if (queue) queue->waitUntilIdle();
        }
        loop.runUntilIdle();
    }
};

}  // namespace

TEST_F(StakeholderTest, RegistersUnderItsServiceName) {
    auto stakeholder = make(true);
    auto list = *service.stakeholders();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].asDictionary()->string("service"), "com.quorvin.courierq.sync.kip");
    EXPECT_FALSE(stakeholder->runningInSyncBubble());
    EXPECT_TRUE(make(false)->runningInSyncBubble());
}

TEST_F(StakeholderTest, UploadWithNothingPendingBeginsNoTask) {
    LogCapture capture(LogLevel::Info);
    auto stakeholder = make(false);
    managerCall([&](auto done) { service.uploadContent(::getuid(), done); });
    settle();
    EXPECT_TRUE(capture.contains("-[PVUserSyncStakeholder uploadContent]: no pending messages found"));
    EXPECT_FALSE(stakeholder->hasTask());
    EXPECT_EQ(sink.attempts(), 0u);
}

TEST_F(StakeholderTest, SwitchInsideTheBubbleDoesNothingEvenWithMail) {
    auto stakeholder = make(false);
    queueMessages(*stakeholder, 1);
    service.setCurrentUser(::getuid());  // the manager calls the bubble's tool as usual
    managerCall([&](auto done) { service.willSwitchUser(done); });
    EXPECT_FALSE(stakeholder->hasTask());
    EXPECT_FALSE(service.stakeholders()->empty());
}

TEST_F(StakeholderTest, SwitchWithNothingToSendUnregisters) {
    auto stakeholder = make(true);
    settle();
    managerCall([&](auto done) { service.willSwitchUser(done); });
    EXPECT_TRUE(service.stakeholders()->empty());
    auto log = *service.unregistrations();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].asDictionary()->integer("status"), 0);
    EXPECT_EQ(log[0].asDictionary()->string("reason"), "willSwitchUser");
}

TEST_F(StakeholderTest, SwitchWithMailBeginsOneTaskForTheManager) {
    auto stakeholder = make(true);
    settle();
    queueMessages(*stakeholder, 2);
    managerCall([&](auto done) { service.willSwitchUser(done); });
    managerCall([&](auto done) { service.willSwitchUser(done); });
    EXPECT_TRUE(stakeholder->hasTask());
    EXPECT_EQ(service.openTasks()->size(), 1u);
    EXPECT_EQ(sink.attempts(), 0u);  // the current user's tool only asks the manager to come back
}

TEST_F(StakeholderTest, BubbleUploadSendsEverythingAndEndsTheTaskWhenIdle) {
    auto stakeholder = make(false);
    queueMessages(*stakeholder, 3);
    managerCall([&](auto done) { service.uploadContent(::getuid(), done); });
    settle();
    EXPECT_EQ(sink.received().size(), 3u);
    EXPECT_FALSE(stakeholder->hasTask());
    EXPECT_FALSE(stakeholder->holdsTransaction());
    EXPECT_TRUE(service.openTasks()->empty());
    EXPECT_TRUE(exits.empty());  // only --run ends the process
}

TEST_F(StakeholderTest, RunWaitsForTheFirstCountAndExitsWithTheOutcome) {
    // Mail already waits when the tool starts; as the current user the pending
    // count reads 0 until the first free-space answer and count.
    PVLibraryMessage waiting = draft("ada");
    waiting.flags = MessageFlags::QueuedForDelivery;
    auto added = *library->addMessage(library->outboxMailbox()->rowID, waiting, messageBody("one", 300));
    MessagePersistenceDeliveryInfo::setDeliveryInfo(*library, MessageDeliveryInfo(), added);
    auto stakeholder = make(true);
    stakeholder->processQueueAndExit();
    settle();
    EXPECT_EQ(sink.received().size(), 1u);
    EXPECT_EQ(exits, (std::vector<int>{PVUserSyncStakeholder::kExitSuccess}));
    EXPECT_TRUE(service.openTasks()->empty());
}

// Critical free space keeps the current user's queue suspended: --run sends
// nothing and says whether mail was left unsent, instead of waiting for ever.
TEST_F(StakeholderTest, RunAtCriticalFreeSpaceWithMailExitsWithMailLeftUnsent) {
    queueBeforeStart(2);
    critical = true;
    auto stakeholder = make(true);
    stakeholder->processQueueAndExit();
    settle();
    EXPECT_EQ(exits, (std::vector<int>{PVUserSyncStakeholder::kExitMailLeftUnsent}));
    EXPECT_EQ(outboxCount(), 2u);
    EXPECT_FALSE(stakeholder->hasTask());
    EXPECT_EQ(sink.attempts(), 0u);
}

TEST_F(StakeholderTest, RunAtCriticalFreeSpaceWithNothingQueuedExitsZero) {
    critical = true;
    auto stakeholder = make(true);
    stakeholder->processQueueAndExit();
    settle();
    EXPECT_EQ(exits, (std::vector<int>{PVUserSyncStakeholder::kExitSuccess}));
}

TEST_F(StakeholderTest, RunWhoseRequestIsRefusedExitsWithMailLeftUnsent) {
    queueBeforeStart(1);
    auto stakeholder = make(true);
    queueFactory();
    settle();
    ASSERT_EQ(queue->numberOfPendingMessages(), 1u);
    queue->suspend();  // as when free space turns critical between the count and the request
    settle();
    stakeholder->processQueueAndExit();
    settle();
    EXPECT_EQ(exits, (std::vector<int>{PVUserSyncStakeholder::kExitMailLeftUnsent}));
    EXPECT_FALSE(stakeholder->hasTask());
    EXPECT_TRUE(service.openTasks()->empty());
    EXPECT_EQ(sink.attempts(), 0u);
}

// The manager calls uploadContent on a thread of its choosing, --run from the
// queue's: two at once make one task and one run, never "task already exists!".
TEST_F(StakeholderTest, ConcurrentUploadsMakeOneTask) {
    auto stakeholder = make(false);
    queueMessages(*stakeholder, 1);
    PVUserSyncStakeholder::Configuration c;
    c.manager = manager;
    std::mutex m;
    std::condition_variable arrived;
    int inside = 0;
    // Both callers reach the queue before either goes on.
    c.queue = [&] {
        std::unique_lock lock(m);
        ++inside;
        arrived.notify_all();
        arrived.wait_for(lock, std::chrono::seconds(5), [&] { return inside >= 2; });
        return queue;
    };
    c.center = &center;
    c.exit = [](int) {};
    UMStakeholderEndpoint::withdraw(kCourierqSyncServiceName);
    auto racing = PVUserSyncStakeholder::make(c);
    LogCapture capture(LogLevel::Info);
    std::thread manager([&] { racing->uploadContent(); });
    racing->uploadContent();
    manager.join();
    settle();
    EXPECT_TRUE(capture.contains("-[PVUserSyncStakeholder uploadContent]: task already exists"));
    auto messages = capture.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "-[PVUserSyncStakeholder uploadContent]: creating sync task for 1 messages"), 1);
    EXPECT_EQ(sink.received().size(), 1u);
    EXPECT_TRUE(service.openTasks()->empty());  // the one task ended with its run
}

// Values that are no secret show in the log without private logging.
TEST_F(StakeholderTest, NetworkAndRunLinesShowTheirValues) {
    LogCapture capture(LogLevel::Info);
    auto stakeholder = make(false);
    queueMessages(*stakeholder, 1);
    network.setNetworkUp(false);
    stakeholder->uploadContent();
    settle();
    EXPECT_TRUE(capture.contains("#Network network NO"));
    EXPECT_TRUE(capture.containsSubstring("processing 1 outbox message (playSound: 0, forceAll: 1, isUserRequested: 0)"));
    EXPECT_TRUE(capture.containsSubstring("delivery result for <PVLibraryMessage libraryID="));
}

TEST_F(StakeholderTest, RunWithMailLeftUnsentDoesNotExitZero) {
    auto stakeholder = make(false);
    queueMessages(*stakeholder, 1);
    sink.setReplyForData([](const SMTPSink::Envelope&) { return 451; });
    stakeholder->processQueueAndExit();
    settle();
    EXPECT_EQ(exits, (std::vector<int>{PVUserSyncStakeholder::kExitMailLeftUnsent}));
}

TEST_F(StakeholderTest, RunWithAnEmptyOutboxExitsZeroWithoutARun) {
    auto stakeholder = make(false);
    std::size_t startedRuns = 0;
    center.addObserver(PVDeliveryQueueProcessingStartedNotification, nullptr, [&](const vorn::Notification&) { ++startedRuns; });
    stakeholder->processQueueAndExit();
    settle();
    EXPECT_EQ(exits, (std::vector<int>{0}));
    EXPECT_EQ(startedRuns, 0u);
}

TEST_F(StakeholderTest, PrintWritesTheDiagnostics) {
    auto stakeholder = make(false);
    queueMessages(*stakeholder, 1);
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    PVUserSyncStakeholder::Configuration c;
    // A second stakeholder object only to capture the output.
    c.manager = manager;
    c.queue = [this] { return queue; };
    c.center = &center;
    c.exit = [](int) {};
    c.output = out;
    PVUserSyncStakeholder::make(c)->printDeliveryQueue();
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    EXPECT_EQ(printed.rfind("<PVDeliveryQueue: 0x", 0), 0u);
    EXPECT_NE(printed.find("\n==== Outbox ====\n  state: PVDeliveryQueueStateReady\n==== Pending Messages (Sorted by Size) ====\n"),
              std::string::npos);
    EXPECT_NE(printed.find(" -- numberOfFailures: 0, failedCellularAttempts: 0"), std::string::npos);
    EXPECT_EQ(printed.back(), '\n');
}

TEST(CourierqTool, ProcessTableMatchesTable) {
    struct Case {
        int pid;
        const char* name;
        bool matches;
    };
    const Case cases[] = {{1, "Postvane", true}, {0, "Postvane", false}, {-4, "Postvane", false}, {77, "PostvaneHelper", false},
                          {77, "postvane", false}, {77, "Postvan", false}};
    for (const auto& c : cases) EXPECT_EQ(CourierqTool::entryMatches(c.pid, c.name), c.matches) << c.pid << " " << c.name;
    EXPECT_TRUE(CourierqTool::readProcessTable());
}
