// The event log on SQLite, the pruning decorator, the in-memory store and the
// daemon's composition of them across restarts and reboots.
#include "PUPInMemoryEventStore.h"
#include "PUPMonotonicDateProvider.h"
#include "PUPOldEventPruningStore.h"
#include "PUPSQLiteEventStore.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/TestRunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "Quendle/QNDArchiving.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::shared_ptr<OVKLogEvent> eventAt(double unixSeconds, std::string tag = "Safari") {
    return std::make_shared<OVKLogEvent>("OVKOpenAppsDidChangeEventName", vorn::Date::fromUnixTime(unixSeconds),
                                         vorn::Dictionary{{"tag", vorn::Value(std::move(tag))}});
}

std::vector<double> unixDatesOf(const OVKEventLog& log) {
    std::vector<double> dates;
    for (const auto& event : log.decodedEvents()) dates.push_back(event->date().timeIntervalSince1970());
    std::sort(dates.begin(), dates.end());
    return dates;
}

// A second connection of our own onto the store's file, as another process would have.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
    ~RawDatabase() { sqlite3_close(db_); }
    void exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : sql);
        sqlite3_free(message);
    }
    std::string text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        std::string value;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return value;
    }
    void insertRow(std::int64_t date, const vorn::Data& blob, std::int64_t lengthColumn) {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO EVENTS (DATE, EVENT_DATA, EVENT_DATA_LENGTH) VALUES (?, ?, ?)",
                                     -1, &stmt, nullptr), SQLITE_OK);
        sqlite3_bind_int64(stmt, 1, date);
        sqlite3_bind_blob(stmt, 2, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 3, lengthColumn);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }

private:
    sqlite3* db_ = nullptr;
};

class EventStoreTest : public ::testing::Test {
protected:
    vorn::TestRunLoop loop;
    std::string folder;
    std::string path;

    void SetUp() override {
        char pattern[] = "/tmp/pupild-events-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/Events/LogEvents.db";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A database file as an older or foreign build left it.
    void makeDatabase(int userVersion, int rows) {
        std::filesystem::create_directories(folder + "/Events");
        RawDatabase raw(path);
        raw.exec("CREATE TABLE EVENTS (EVENT_ID INTEGER PRIMARY KEY, DATE INT NOT NULL, EVENT_DATA BLOB, "
                 "EVENT_DATA_LENGTH INT); PRAGMA user_version = " + std::to_string(userVersion));
        for (int i = 0; i < rows; ++i) raw.insertRow(100 + i, *qnd_archivedDataWithRootObject(*eventAt(100 + i)), 0);
    }
};

TEST_F(EventStoreTest, OpeningKeepsOnlySchemaVersionOne) {
    struct Case {
        const char* name;
        int version;  // -1: no file
        std::size_t eventsLeft;
    };
    const Case cases[] = {
        {"no file", -1, 0},
        {"fresh file reads version 0", 0, 0},
        {"version 1 is kept", 1, 3},
        {"version 2 is deleted", 2, 0},
        {"version 7 is deleted", 7, 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(folder + "/Events");
        if (c.version >= 0) makeDatabase(c.version, 3);
        {
            PUPSQLiteEventStore store(path);
            auto log = store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture());
            ASSERT_TRUE(log) << c.name;
            EXPECT_EQ(log->eventDatas().size(), c.eventsLeft) << c.name;
        }
        RawDatabase raw(path);
        EXPECT_EQ(raw.text("PRAGMA user_version"), "1") << c.name;
        EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal") << c.name;
        EXPECT_EQ(raw.text("SELECT COUNT(*) FROM EVENTS"), std::to_string(c.eventsLeft)) << c.name;
    }
}

TEST_F(EventStoreTest, DatesAreWholeSecondsForReadsAndPurges) {
    struct Case {
        const char* name;
        double stored;
        double readFrom;
        bool read;
        double purgeBefore;
        bool kept;
    };
    const Case cases[] = {
        {"100.9 reads from 100", 100.9, 100, true, 100, true},
        {"100.9 purged before 101", 100.9, 101, false, 101, false},
        {"exact second", 200, 200, true, 200, true},
        {"just below the next second", 200.999, 200.5, true, 200.999, true},
        {"negative truncates toward zero", -0.5, 0, true, 0, true},
        {"before the cut", 99, 100, false, 100, false},
    };
    for (const auto& c : cases) {
        PUPSQLiteEventStore store(folder + "/" + c.name + ".db");
        ASSERT_TRUE(store.storeEvent(eventAt(c.stored)));
        auto log = store.eventLogWithStartDate(vorn::Date::fromUnixTime(c.readFrom), vorn::Date::fromUnixTime(c.readFrom));
        ASSERT_TRUE(log) << c.name;
        EXPECT_EQ(log->eventDatas().size(), c.read ? 1u : 0u) << c.name << " (the end date limits nothing)";
        ASSERT_TRUE(store.purgeEventsBeforeDate(vorn::Date::fromUnixTime(c.purgeBefore)));
        auto after = store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantPast());
        EXPECT_EQ(after->eventDatas().size(), c.kept ? 1u : 0u) << c.name;
    }
}

// The student's open-app history is readable by the daemon's user alone.
TEST_F(EventStoreTest, TheDatabaseAndItsFolderAreTheUsersAlone) {
    PUPSQLiteEventStore store(path);
    ASSERT_TRUE(store.storeEvent(eventAt(50)));
    auto mode = [](const std::string& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(folder + "/Events"), 0700);
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(path + "-wal"), 0600);
}

TEST_F(EventStoreTest, EventsComeBackIntactOnceEach) {
    PUPSQLiteEventStore store(path);
    auto tricky = eventAt(50, "'); DROP TABLE EVENTS; -- X'00'");
    ASSERT_TRUE(store.storeEvent(tricky));
    ASSERT_TRUE(store.storeEvent(eventAt(60)));
    ASSERT_TRUE(store.storeEvent(eventAt(60)));  // identical archive
    auto log = store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture());
    ASSERT_TRUE(log);
    auto events = log->decodedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->userInfo(), tricky->userInfo());
    EXPECT_EQ(events[0]->name(), tricky->name());
    EXPECT_EQ(events[0]->date(), tricky->date());
    EXPECT_EQ(events[1]->date(), vorn::Date::fromUnixTime(60));
}

TEST_F(EventStoreTest, ReadsTheBlobItselfWhateverTheLengthColumnSays) {
    PUPSQLiteEventStore store(path);
    ASSERT_TRUE(store.purgeEventsBeforeDate(vorn::Date::distantPast()));  // creates the file
    auto archive = *qnd_archivedDataWithRootObject(*eventAt(70));
    const std::int64_t lengths[] = {std::int64_t(archive.size()), 0, -5, 3, std::int64_t(archive.size()) * 1000,
                                    std::int64_t(1) << 40};
    {
        RawDatabase raw(path);
        for (auto length : lengths) raw.insertRow(70, archive, length);
        raw.insertRow(70, {}, 99);  // no data at all
    }
    auto log = store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture());
    ASSERT_TRUE(log);
    ASSERT_EQ(log->eventDatas().size(), 1u);
    EXPECT_EQ(log->eventDatas()[0], archive);
}

TEST_F(EventStoreTest, ACorruptFileIsReportedAndReplaced) {
    // Not a database at all: replaced on opening, the operation goes on.
    std::filesystem::create_directories(folder + "/Events");
    std::ofstream(path) << std::string(8192, 'x');
    {
        vorn::LogCapture logs;
        PUPSQLiteEventStore store(path);
        EXPECT_TRUE(store.storeEvent(eventAt(10)));
        EXPECT_TRUE(logs.containsSubstring("Event store database is corrupt, starting a new one."));
        EXPECT_EQ(store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture())->eventDatas().size(), 1u);
    }
    // A database whose table pages are garbage. The failing call reports
    // SQLite's error; the file is replaced and the next call works.
    {
        PUPSQLiteEventStore store(path);
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(store.storeEvent(eventAt(20 + i)));
    }
    {
        RawDatabase raw(path);
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        file << std::string(8192, '\xff');
    }
    PUPSQLiteEventStore store(path);
    auto broken = store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture());
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().domain, "SQLite3");
    EXPECT_EQ(broken.error().code & 0xff, SQLITE_CORRUPT);
    EXPECT_TRUE(store.storeEvent(eventAt(30)));
    EXPECT_EQ(store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture())->eventDatas().size(), 1u);
}

TEST_F(EventStoreTest, AReaderHoldingTheLogDoesNotBlockStoring) {
    PUPSQLiteEventStore store(path);
    ASSERT_TRUE(store.storeEvent(eventAt(1)));
    RawDatabase reader(path);
    reader.exec("BEGIN");
    EXPECT_EQ(reader.text("SELECT COUNT(*) FROM EVENTS"), "1");
    EXPECT_TRUE(store.storeEvent(eventAt(2)));
    EXPECT_TRUE(store.purgeEventsBeforeDate(vorn::Date::fromUnixTime(2)));
    EXPECT_EQ(reader.text("SELECT COUNT(*) FROM EVENTS"), "1");  // its own snapshot
    reader.exec("COMMIT");
    EXPECT_EQ(reader.text("SELECT DATE FROM EVENTS"), "2");
}

TEST_F(EventStoreTest, FailuresAreReturnedAndTheStoreStaysUsable) {
    std::ofstream(folder + "/blocker") << "a file where the folder should be";
    PUPSQLiteEventStore blocked(folder + "/blocker/LogEvents.db");
    EXPECT_FALSE(blocked.storeEvent(eventAt(1)));
    EXPECT_FALSE(blocked.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture()));
    std::filesystem::remove(folder + "/blocker");
    EXPECT_TRUE(blocked.storeEvent(eventAt(1)));

    auto error = PUPSQLiteEventStore::sqliteErrorWithCode(SQLITE_BUSY, "database is locked");
    EXPECT_EQ(error, vorn::Error("SQLite3", 5, {{vorn::kLocalizedDescriptionKey, vorn::Value("database is locked")}}));
    EXPECT_EQ(PUPSQLiteEventStore::sqliteErrorWithCode(SQLITE_FULL, nullptr), vorn::Error("SQLite3", 13));
}

TEST_F(EventStoreTest, PlainStoreLivesInAFreshTemporaryFolder) {
    auto root = folder + "/root";
    vorn::VornRoot::setPath(root);
    {
        PUPSQLiteEventStore a, b;
        EXPECT_NE(a.databaseURL(), b.databaseURL());
        EXPECT_EQ(std::filesystem::path(a.databaseURL()).filename(), "events.db");
        EXPECT_TRUE(vorn::VornRoot::isInside(root, a.databaseURL()));
        EXPECT_TRUE(a.storeEvent(eventAt(1)));
    }
    vorn::VornRoot::setPath("");
}

// MARK: - Pruning

struct FailingStore : PUPEventStoreProtocol {
    bool failStore = false;
    int purges = 0;
    vorn::Expected<void> storeEvent(const std::shared_ptr<OVKLogEvent>&) override {
        if (failStore) return std::unexpected(vorn::Error("SQLite3", SQLITE_FULL));
        return {};
    }
    vorn::Expected<OVKEventLog> eventLogWithStartDate(vorn::Date, vorn::Date) override { return OVKEventLog(); }
    vorn::Expected<void> purgeEventsBeforeDate(vorn::Date) override {
        ++purges;
        return std::unexpected(vorn::Error("SQLite3", SQLITE_IOERR));
    }
};

class PruningTest : public EventStoreTest {
protected:
    std::string bootIdentifier = "boot-A";
    std::shared_ptr<PUPMonotonicDateProvider> provider = std::make_shared<PUPMonotonicDateProvider>(
        PUPMonotonicDateProvider::ProcessInfo{[this] { return loop.manualClock().now(); },
                                              [this] { return bootIdentifier; }});
};

TEST_F(PruningTest, StoringDropsEventsOlderThanFiveHours) {
    auto sqlite = std::make_shared<PUPSQLiteEventStore>(path);
    PUPOldEventPruningStore store(sqlite, provider, kPUPMaximumEventAge);
    // The clock starts at 1000 s of uptime; one event an hour for seven hours.
    for (int hour = 0; hour < 7; ++hour) {
        if (hour) loop.advanceBy(3600);
        ASSERT_TRUE(store.storeEvent(std::make_shared<OVKLogEvent>("E", provider->currentDate())));
    }
    loop.advanceBy(0.5);
    ASSERT_TRUE(store.storeEvent(std::make_shared<OVKLogEvent>("E", provider->currentDate())));
    auto log = store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture());
    ASSERT_TRUE(log);
    // Now is 1000 + 6 h + 0.5 s: the cut is 1000 + 1 h + 0.5 s, which keeps whole second 4600.
    EXPECT_EQ(unixDatesOf(*log), (std::vector<double>{4600, 8200, 11800, 15400, 19000, 22600, 22600.5}));
    EXPECT_EQ(store.earliestAllowedDate(), provider->currentDate().addingTimeInterval(-18000));
}

TEST_F(PruningTest, APruningFailureIsOnlyLoggedAndStoreFailuresAreReturned) {
    auto underlying = std::make_shared<FailingStore>();
    PUPOldEventPruningStore store(underlying, provider, 60);
    vorn::LogCapture logs;
    EXPECT_TRUE(store.storeEvent(eventAt(1)));
    EXPECT_EQ(underlying->purges, 1);
    EXPECT_TRUE(logs.containsSubstring("Failed to prune events before " + store.earliestAllowedDate().description() +
                                       ". Error: Error Domain=SQLite3 Code=10"));
    underlying->failStore = true;
    auto failed = store.storeEvent(eventAt(2));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, SQLITE_FULL);
    EXPECT_EQ(underlying->purges, 1);  // nothing pruned after a failed store
    EXPECT_FALSE(store.purgeEventsBeforeDate(vorn::Date()));  // passed straight through
}

TEST_F(PruningTest, NonpositiveMaximumAgeStopsTheDaemon) {
    auto sqlite = std::make_shared<PUPSQLiteEventStore>(path);
    EXPECT_DEATH(PUPOldEventPruningStore(sqlite, provider, 0), "Maximum event age is nonpositive: 0");
    EXPECT_DEATH(PUPOldEventPruningStore(sqlite, provider, -1), "Maximum event age is nonpositive: -1");
}

// MARK: - The daemon's store across restarts and reboots

TEST_F(PruningTest, ANewBootEmptiesTheLogAndARestartKeepsIt) {
    auto defaults = *vorn::UserDefaults::make("com.quorvin.pupild", folder + "/prefs");
    std::ofstream(folder + "/LogEvents.db") << "older layout";
    struct Step {
        const char* name;
        const char* boot;
        std::size_t eventsAtStart;
    };
    const Step steps[] = {
        {"first start ever", "boot-A", 0},
        {"restart in the same boot", "boot-A", 1},
        {"restart again", "boot-A", 2},
        {"after a reboot", "boot-B", 0},
        {"restart after the reboot", "boot-B", 1},
        {"the old boot again is still new", "boot-A", 0},
    };
    for (const auto& step : steps) {
        bootIdentifier = step.boot;
        auto daemonProvider = std::make_shared<PUPMonotonicDateProvider>(provider->processInfo());
        auto store = PUPOldEventPruningStore::makeDaemonStore(folder, defaults, daemonProvider);
        auto log = store->eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture());
        ASSERT_TRUE(log) << step.name;
        EXPECT_EQ(log->eventDatas().size(), step.eventsAtStart) << step.name;
        EXPECT_EQ(defaults->stringForKey(kPUPLastDateProviderSessionTokenKey), step.boot) << step.name;
        ASSERT_TRUE(store->storeEvent(std::make_shared<OVKLogEvent>("E", daemonProvider->currentDate())));
        loop.advanceBy(1);
    }
    EXPECT_FALSE(vorn::fileExists(folder + "/LogEvents.db"));
    EXPECT_TRUE(vorn::fileExists(path));
}

TEST_F(PruningTest, StartingPrunesWhatAgedWhileTheDaemonWasAway) {
    auto defaults = *vorn::UserDefaults::make("com.quorvin.pupild", folder + "/prefs");
    {
        auto store = PUPOldEventPruningStore::makeDaemonStore(folder, defaults, provider);
        ASSERT_TRUE(store->storeEvent(std::make_shared<OVKLogEvent>("old", provider->currentDate())));
        loop.advanceBy(18000 - 10);
        ASSERT_TRUE(store->storeEvent(std::make_shared<OVKLogEvent>("new", provider->currentDate())));
    }
    loop.advanceBy(20);
    auto store = PUPOldEventPruningStore::makeDaemonStore(folder, defaults, provider);
    auto events = store->eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantFuture())->decodedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->name(), "new");
}

// MARK: - In memory

TEST(InMemoryEventStoreTest, KeepsEqualEventsOnceAndCutsAtTheExactDate) {
    PUPInMemoryEventStore store;
    ASSERT_TRUE(store.storeEvent(eventAt(10)));
    ASSERT_TRUE(store.storeEvent(eventAt(10)));
    ASSERT_TRUE(store.storeEvent(eventAt(10.5)));
    ASSERT_TRUE(store.storeEvent(eventAt(20)));
    EXPECT_EQ(store.eventsSinceDate(vorn::Date::fromUnixTime(10.5)).size(), 2u);
    EXPECT_EQ(unixDatesOf(*store.eventLogWithStartDate(vorn::Date::fromUnixTime(0), vorn::Date::fromUnixTime(0))),
              (std::vector<double>{10, 10.5, 20}));
    ASSERT_TRUE(store.purgeEventsBeforeDate(vorn::Date::fromUnixTime(10.5)));
    EXPECT_EQ(unixDatesOf(*store.eventLogWithStartDate(vorn::Date::distantPast(), vorn::Date::distantPast())),
              (std::vector<double>{10.5, 20}));
}

}  // namespace
