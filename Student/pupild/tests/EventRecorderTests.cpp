// The event recorder on a fake device, the log-event fetch with its cursor,
// and the date providers, all on the manual clock.
#include "OrvelleKit/OVKEmptyRequest.h"
#include "OrvelleKit/OVKFetchLogEventsRequest.h"
#include "OrvelleKit/OVKFetchLogEventsResultObject.h"
#include "PUPEventRecorder.h"
#include "PUPFetchLogEventsOperation.h"
#include "PUPInMemoryEventStore.h"
#include "PUPMonotonicDateProvider.h"
#include "PUPSQLiteEventStore.h"
#include "PUPSystemClockDateProvider.h"
#include "PUPTaskOperationRegistry.h"

#include "Foundation/Observable.h"
#include "Foundation/TestRunLoop.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKConstants.h"
#include "OrvelleKit/OVKError.h"
#include "Quendle/QNDOperationQueue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <thread>

namespace {

using Apps = std::vector<std::string>;

// The device as the recorder sees it; the real device comes later.
class FakeDevice : public PUPEventRecorderDevice {
public:
    vorn::Observable<std::uint64_t> lock{kPUPDeviceLockStateUnlocked};
    vorn::Observable<std::optional<Apps>> apps{Apps{"com.quorvin.notes"}};
    std::uint64_t platformValue = 1;

    std::uint64_t lockState() const override { return lock.get(); }
    std::optional<Apps> allOpenApplications() const override { return apps.get(); }
    std::uint64_t platform() const override { return platformValue; }

    vorn::ObservationToken addObserverForKeyPath(const std::string& keyPath, bool initial,
                                                 std::function<void()> didChange) override {
        auto options = initial ? vorn::ObservingOptions::Initial : vorn::ObservingOptions::None;
        auto callback = [didChange](const auto&) { didChange(); };
        if (keyPath == kPUPDeviceLockStateKeyPath) return lock.addObserver(this, options, callback);
        if (keyPath == OVKDeviceAllOpenApplicationsKey) return apps.addObserver(this, options, callback);
        ADD_FAILURE() << "unexpected key path " << keyPath;
        return {};
    }
    void removeObserverForKeyPath(const std::string& keyPath, vorn::ObservationToken token) override {
        if (keyPath == kPUPDeviceLockStateKeyPath) lock.removeObserver(token);
        if (keyPath == OVKDeviceAllOpenApplicationsKey) apps.removeObserver(token);
    }
    std::size_t observerCount() const { return lock.observerCount() + apps.observerCount(); }
};

struct CountingDelegate : PUPEventRecorderDelegate {
    std::vector<std::shared_ptr<OVKLogEvent>> events;
    void eventRecorder(PUPEventRecorder&, const std::shared_ptr<OVKLogEvent>& event) override { events.push_back(event); }
};

struct FailingStore : PUPInMemoryEventStore {
    bool fail = true;
    vorn::Expected<void> storeEvent(const std::shared_ptr<OVKLogEvent>& event) override {
        if (fail) return std::unexpected(vorn::Error("SQLite3", SQLITE_FULL));
        return PUPInMemoryEventStore::storeEvent(event);
    }
};

Apps appsOf(const OVKLogEvent& event) {
    Apps apps;
    if (const auto* list = event.userInfo().find(OVKOpenAppsDidChangeEventBundleIdentifiersUserInfoKey))
        for (const auto& app : *list->asArray()) apps.push_back(*app.asString());
    return apps;
}

class EventRecorderTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string boot = "boot-A";
    std::shared_ptr<PUPMonotonicDateProvider> provider = std::make_shared<PUPMonotonicDateProvider>(
        PUPMonotonicDateProvider::ProcessInfo{[this] { return loop.manualClock().now(); }, [this] { return boot; }});
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::shared_ptr<FailingStore> store = [] {
        auto s = std::make_shared<FailingStore>();
        s->fail = false;
        return s;
    }();
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<PUPEventRecorder> recorder = [this] {
        auto r = PUPEventRecorder::make(device, store, provider);
        r->setDelegate(delegate);
        return r;
    }();

    std::vector<Apps> recorded() const {
        std::vector<Apps> lists;
        for (const auto& event : delegate->events) lists.push_back(appsOf(*event));
        return lists;
    }
};

TEST_F(EventRecorderTest, RecordsWhenTheVisibleListChanges) {
    struct Step {
        const char* name;
        std::function<void(FakeDevice&)> change;
        std::vector<Apps> recordedSoFar;
    };
    const Apps notes{"com.quorvin.notes"};
    const Apps notesAndMaps{"com.quorvin.notes", "com.quorvin.maps"};
    const Apps none;
    const std::vector<Step> steps = {
        {"a platform change alone", [](FakeDevice& d) { d.platformValue = 2; }, {none}},
        {"the first change records even the list of the start", [](FakeDevice& d) { d.lock = 2; }, {none, none}},
        {"locked to locked records nothing", [](FakeDevice& d) { d.lock = 0; }, {none, none}},
        {"apps change while locked: nothing", [&](FakeDevice& d) { d.apps = notesAndMaps; }, {none, none}},
        {"unlocking records the list", [](FakeDevice& d) { d.lock = 1; }, {none, none, notesAndMaps}},
        {"an app closes", [&](FakeDevice& d) { d.apps = notes; }, {none, none, notesAndMaps, notes}},
        {"locking records an empty list", [](FakeDevice& d) { d.lock = 0; }, {none, none, notesAndMaps, notes, none}},
        {"unlocking records the list again", [](FakeDevice& d) { d.lock = 1; },
         {none, none, notesAndMaps, notes, none, notes}},
        {"no list known", [](FakeDevice& d) { d.apps = std::nullopt; }, {none, none, notesAndMaps, notes, none, notes, none}},
    };
    device->lock = 0;  // starts on a locked device
    recorder->startRecording();
    recorder->startRecording();  // harmless
    EXPECT_TRUE(recorder->isRecording());
    for (const auto& step : steps) {
        step.change(*device);
        EXPECT_EQ(recorded(), step.recordedSoFar) << step.name;
    }
}

TEST_F(EventRecorderTest, EventCarriesTheAppsThePrimaryAppAndThePlatform) {
    device->platformValue = 3;
    device->apps = Apps{"com.quorvin.notes", "com.quorvin.maps"};
    recorder->startRecording();
    loop.advanceBy(2.5);
    device->lock = 0;
    ASSERT_EQ(delegate->events.size(), 2u);
    const auto& open = *delegate->events[0];
    EXPECT_EQ(open.name(), OVKOpenAppsDidChangeEventName);
    EXPECT_EQ(open.date(), vorn::Date::fromUnixTime(1000));
    EXPECT_EQ(open.userInfo(),
              (vorn::Dictionary{{OVKOpenAppsDidChangeEventBundleIdentifiersUserInfoKey,
                                 vorn::Value(vorn::Array{vorn::Value("com.quorvin.notes"), vorn::Value("com.quorvin.maps")})},
                                {OVKOpenAppsDidChangeEventPlatformUserInfoKey, vorn::Value(std::int64_t(3))},
                                {OVKOpenAppsDidChangeEventPrimaryBundleIdentifierUserInfoKey, vorn::Value("com.quorvin.maps")}}));
    const auto& locked = *delegate->events[1];
    EXPECT_EQ(locked.date(), vorn::Date::fromUnixTime(1002.5));
    EXPECT_EQ(locked.userInfo(),
              (vorn::Dictionary{{OVKOpenAppsDidChangeEventBundleIdentifiersUserInfoKey, vorn::Value(vorn::Array{})},
                                {OVKOpenAppsDidChangeEventPlatformUserInfoKey, vorn::Value(std::int64_t(3))}}));
    EXPECT_EQ(recorder->primaryApp(), std::nullopt);
    EXPECT_EQ(store->eventsSinceDate(vorn::Date::distantPast()).size(), 2u);
}

TEST_F(EventRecorderTest, StoppingEmptiesTheLogAndIgnoresLaterChanges) {
    recorder->startRecording();
    device->apps = Apps{"com.quorvin.maps"};
    loop.advanceBy(1);
    recorder->stopRecording();
    recorder->stopRecording();  // harmless
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(device->observerCount(), 0u);
    EXPECT_TRUE(store->eventsSinceDate(vorn::Date::distantPast()).empty());
    device->apps = Apps{"com.quorvin.notes"};
    recorder->recordCurrentState();
    EXPECT_EQ(delegate->events.size(), 2u);

    // Starting again begins afresh: the first change records even the list of the start.
    recorder->startRecording();
    device->lock = 0;
    device->lock = 1;
    EXPECT_EQ(recorded(), (std::vector<Apps>{{"com.quorvin.notes"}, {"com.quorvin.maps"}, {"com.quorvin.notes"}, {},
                                             {"com.quorvin.notes"}}));
}

TEST_F(EventRecorderTest, EventsWhileNotRecordingAreDroppedNotQueued) {
    vorn::LogCapture logs(vorn::LogLevel::Debug);
    recorder->recordEvent(std::make_shared<OVKLogEvent>("E", vorn::Date::fromUnixTime(5)));
    recorder->recordCurrentState();
    EXPECT_TRUE(logs.containsSubstring("Dropping event E "));
    EXPECT_TRUE(logs.containsSubstring("because we are not recording"));
    recorder->startRecording();
    EXPECT_EQ(delegate->events.size(), 1u);  // only the start's own record
    EXPECT_EQ(store->eventsSinceDate(vorn::Date::distantPast()).size(), 1u);
}

TEST_F(EventRecorderTest, AStoreFailureIsLoggedTheDelegateNotToldAndRecordingGoesOn) {
    store->fail = true;
    vorn::LogCapture logs;
    recorder->startRecording();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(logs.containsSubstring("Failed to store event OVKOpenAppsDidChangeEventName"));
    EXPECT_TRUE(recorder->isRecording());
    store->fail = false;
    device->apps = Apps{"com.quorvin.maps"};
    EXPECT_EQ(recorded(), (std::vector<Apps>{{"com.quorvin.maps"}}));
}

TEST_F(EventRecorderTest, ChangesFromAnotherThreadAreRecordedOnTheMainThread) {
    recorder->startRecording();
    std::thread([this] { device->apps = Apps{"com.quorvin.maps"}; }).join();
    EXPECT_EQ(delegate->events.size(), 1u);
    loop.runUntilIdle();
    EXPECT_EQ(recorded(), (std::vector<Apps>{{"com.quorvin.notes"}, {"com.quorvin.maps"}}));
}

TEST_F(EventRecorderTest, ReleasingARecorderStopsIt) {
    recorder->startRecording();
    EXPECT_EQ(device->observerCount(), 2u);
    EXPECT_EQ(PUPEventRecorder::observedDeviceKeyPaths(),
              (std::set<std::string>{OVKDeviceAllOpenApplicationsKey, "lockState"}));
    recorder.reset();
    EXPECT_EQ(device->observerCount(), 0u);
    EXPECT_TRUE(store->eventsSinceDate(vorn::Date::distantPast()).empty());
    device->apps = Apps{};
}

// MARK: - Date providers

TEST_F(EventRecorderTest, MonotonicDatesCountUptimeAndTheTokenNamesTheBoot) {
    int reads = 0;
    PUPMonotonicDateProvider counted({[this] { return loop.manualClock().now(); }, [&] {
                                          ++reads;
                                          return boot;
                                      }});
    EXPECT_EQ(counted.currentDate().timeIntervalSince1970(), 1000);
    loop.advanceBy(7.25);
    EXPECT_EQ(counted.currentDate(), vorn::Date::fromUnixTime(1007.25));
    EXPECT_EQ(counted.sessionToken(), "boot-A");
    boot = "boot-B";
    EXPECT_EQ(counted.sessionToken(), "boot-A");  // kept for the provider's life
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(counted.distantFuture(), vorn::Date::distantFuture());
    EXPECT_EQ(counted.distantPast(), vorn::Date::distantPast());

    // The running system: two providers in one boot agree, whatever the clock.
    PUPMonotonicDateProvider first, second;
    EXPECT_FALSE(first.sessionToken().empty());
    EXPECT_EQ(first.sessionToken(), second.sessionToken());
    auto earlier = first.currentDate();
    auto later = second.currentDate();
    EXPECT_LE(earlier, later);

    PUPSystemClockDateProvider wall;
    EXPECT_EQ(wall.sessionToken(), "PUPSystemClockSessionToken");
    EXPECT_EQ(wall.distantFuture(), vorn::Date::distantFuture());
}

// MARK: - Fetching the log

struct NullDelegate : PUPTaskOperationDelegate {
    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>&) override {}
};

class FetchLogEventsTest : public EventRecorderTest {
protected:
    std::string folder = [] {
        char pattern[] = "/tmp/pupild-fetch-XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    std::shared_ptr<PUPSQLiteEventStore> sqlite = std::make_shared<PUPSQLiteEventStore>(folder + "/LogEvents.db");
    QNDOperationQueue queue{"fetch"};
    std::shared_ptr<NullDelegate> operationDelegate = std::make_shared<NullDelegate>();

    std::function<vorn::Expected<OVKEventLog>(vorn::Date)> eventLogSource = [this](vorn::Date since) {
        return sqlite->eventLogWithStartDate(since, provider->currentDate());
    };
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::shared_ptr<PUPFetchLogEventsOperation> fetch(std::optional<double> firstSeen, std::optional<double> cursor,
                                                      std::optional<std::string> token) {
        auto request = std::make_shared<OVKFetchLogEventsRequest>();
        if (cursor) request->setCursorDate(vorn::Date::fromUnixTime(*cursor));
        request->setSessionToken(token);
        PUPTaskOperationContext::Parameters p;
        if (firstSeen) p.courseFirstSeenDate = vorn::Date::fromUnixTime(*firstSeen);
        p.dateProvider = provider;
        p.eventLogSource = eventLogSource;
        auto operation = std::make_shared<PUPFetchLogEventsOperation>(
            request, std::make_shared<PUPTaskOperationContext>(std::move(p)), operationDelegate);
        queue.addOperation(operation);
        loop.runUntilIdle();
        EXPECT_TRUE(operation->isEnded());
        return operation;
    }
    static std::vector<double> datesOf(const QNDOperation& operation) {
        std::vector<double> dates;
        auto result = std::dynamic_pointer_cast<OVKFetchLogEventsResultObject>(operation.resultObject());
        if (!result || !result->eventLog()) return {-1};
        for (const auto& event : result->eventLog()->decodedEvents()) dates.push_back(event->date().timeIntervalSince1970());
        return dates;
    }
};

TEST_F(FetchLogEventsTest, CursorOfTheSameBootNarrowsTheLogAndOthersAreIgnored) {
    // Events at uptime 1000, 1100, 1200 and 1300; the fetch runs at 1300.
    for (int i = 0; i < 4; ++i) {
        if (i) loop.advanceBy(100);
        ASSERT_TRUE(sqlite->storeEvent(std::make_shared<OVKLogEvent>("E", provider->currentDate())));
    }
    struct Case {
        const char* name;
        std::optional<double> firstSeen;
        std::optional<double> cursor;
        std::optional<std::string> token;
        std::vector<double> dates;
    };
    const Case cases[] = {
        {"no cursor: since first seen", 1150, std::nullopt, std::nullopt, {1200, 1300}},
        {"no cursor, first seen long ago", vorn::Date::distantPast().timeIntervalSince1970(), std::nullopt,
         std::nullopt, {1000, 1100, 1200, 1300}},
        {"cursor later than first seen", 1150, 1250, "boot-A", {1300}},
        {"cursor earlier than first seen", 1150, 1050, "boot-A", {1200, 1300}},
        {"cursor from another boot", 1050, 1250, "boot-B", {1100, 1200, 1300}},
        {"cursor without a token", 1050, 1250, std::nullopt, {1100, 1200, 1300}},
        {"token without a cursor", 1050, std::nullopt, "boot-A", {1100, 1200, 1300}},
        {"never seen: since now", std::nullopt, std::nullopt, std::nullopt, {1300}},
        {"cursor at the last event's second", 1000, 1300.5, "boot-A", {1300}},
        {"cursor after everything", 1000, 1301, "boot-A", {}},
    };
    for (const auto& c : cases) {
        auto operation = fetch(c.firstSeen, c.cursor, c.token);
        EXPECT_EQ(operation->error(), std::nullopt) << c.name;
        EXPECT_EQ(datesOf(*operation), c.dates) << c.name;
    }
}

TEST_F(FetchLogEventsTest, TheResultIsTheNextFetchsCursor) {
    recorder = PUPEventRecorder::make(device, sqlite, provider);
    recorder->startRecording();
    loop.advanceBy(30);
    auto first = fetch(990, std::nullopt, std::nullopt);
    auto result = std::dynamic_pointer_cast<OVKFetchLogEventsResultObject>(first->resultObject());
    ASSERT_TRUE(result);
    EXPECT_EQ(datesOf(*first), (std::vector<double>{1000}));
    EXPECT_EQ(result->currentDate(), vorn::Date::fromUnixTime(1030));
    EXPECT_EQ(result->sessionToken(), "boot-A");
    EXPECT_EQ(result->eventLog()->endDate(), vorn::Date::fromUnixTime(1030));

    loop.advanceBy(5);
    device->apps = Apps{"com.quorvin.maps"};
    auto next = fetch(990, result->currentDate().timeIntervalSince1970(), result->sessionToken());
    EXPECT_EQ(datesOf(*next), (std::vector<double>{1035}));

    // The last class leaves range: the log is empty.
    recorder->stopRecording();
    EXPECT_EQ(datesOf(*fetch(990, std::nullopt, std::nullopt)), (std::vector<double>{}));
}

TEST_F(FetchLogEventsTest, AStoreFailureEndsTheFetchWithItsError) {
    eventLogSource = [](vorn::Date) -> vorn::Expected<OVKEventLog> {
        return std::unexpected(vorn::Error("SQLite3", SQLITE_IOERR));
    };
    auto operation = fetch(1000, std::nullopt, std::nullopt);
    EXPECT_EQ(operation->error(), vorn::Error("SQLite3", SQLITE_IOERR));
    EXPECT_EQ(operation->resultObject(), nullptr);
}

TEST_F(FetchLogEventsTest, OnlyAFetchRequestIsServed) {
    std::optional<vorn::Error> error;
    EXPECT_TRUE(PUPFetchLogEventsOperation::validateRequest(std::make_shared<OVKFetchLogEventsRequest>(), error));
    EXPECT_FALSE(PUPFetchLogEventsOperation::validateRequest(std::make_shared<OVKEmptyRequest>(), error));
    EXPECT_EQ(error, OVKInvalidParameterError("request"));
    EXPECT_EQ(PUPTaskOperationRegistry::operationClassNameForRequestClassName("OVKFetchLogEventsRequest"),
              "PUPFetchLogEventsOperation");
    EXPECT_NE(PUPTaskOperationRegistry::validationClassForRequest(std::make_shared<OVKFetchLogEventsRequest>()), nullptr);
}

}  // namespace
