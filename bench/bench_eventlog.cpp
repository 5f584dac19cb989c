// The event log: events stored one by one, and a fetch of the last hour from a
// log of 100,000 events (one a second). Ours is PUPSQLiteEventStore (archiving
// each event, bound statements, WAL); the reference is bare sqlite3 with
// prepared statements on the same schema and journal, inserting the same
// archived bytes and running the same query. Wall time counts (the journal
// is synced on every commit).
#include "BenchSummary.h"

#include "PUPSQLiteEventStore.h"

#include "OrvelleKit/OVKConstants.h"
#include "Quendle/QNDArchiving.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLogSize = 100000;
constexpr double kLogEnd = 1000.0 + kLogSize;  // uptime of the newest event

std::string scratchFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/bench-eventlog-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return folder;
}

std::shared_ptr<OVKLogEvent> eventAt(double uptime) {
    vorn::Array apps{vorn::Value("com.quorvin.notes"), vorn::Value("com.quorvin.maps")};
    vorn::Dictionary userInfo{{OVKOpenAppsDidChangeEventBundleIdentifiersUserInfoKey, vorn::Value(apps)},
                              {OVKOpenAppsDidChangeEventPlatformUserInfoKey, vorn::Value(std::int64_t(1))},
                              {OVKOpenAppsDidChangeEventPrimaryBundleIdentifierUserInfoKey, vorn::Value("com.quorvin.maps")}};
    return std::make_shared<OVKLogEvent>(OVKOpenAppsDidChangeEventName, vorn::Date::fromUnixTime(uptime), userInfo);
}

class BareDatabase {
public:
    explicit BareDatabase(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            std::abort();
        exec("PRAGMA journal_mode = WAL");
        exec("CREATE TABLE IF NOT EXISTS EVENTS (EVENT_ID INTEGER PRIMARY KEY, DATE INT NOT NULL, EVENT_DATA BLOB, "
             "EVENT_DATA_LENGTH INT); PRAGMA user_version = 1");
        sqlite3_prepare_v2(db_, "INSERT INTO EVENTS (DATE, EVENT_DATA, EVENT_DATA_LENGTH) VALUES (?, ?, ?);", -1,
                           &insert_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT EVENT_DATA FROM EVENTS WHERE DATE >= ? ORDER BY EVENT_ID;", -1, &select_,
                           nullptr);
    }
    ~BareDatabase() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    }
    void insert(std::int64_t date, const vorn::Data& bytes) {
        sqlite3_bind_int64(insert_, 1, date);
        sqlite3_bind_blob64(insert_, 2, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert_, 3, std::int64_t(bytes.size()));
        if (sqlite3_step(insert_) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert_);
    }
    std::vector<vorn::Data> since(std::int64_t date) {
        std::vector<vorn::Data> out;
        sqlite3_bind_int64(select_, 1, date);
        while (sqlite3_step(select_) == SQLITE_ROW) {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(select_, 0));
            int length = sqlite3_column_bytes(select_, 0);
            out.emplace_back(bytes, bytes + length);
        }
        sqlite3_reset(select_);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

// 100,000 events one second apart, each with its own archive.
const std::string& fullLog() {
    static const std::string path = [] {
        auto file = scratchFolder() + "/full.db";
        BareDatabase db(file);
        db.exec("BEGIN");
        for (int i = 0; i < kLogSize; ++i) {
            double uptime = 1000.0 + i + 1;
            auto bytes = qnd_archivedDataWithRootObject(*eventAt(uptime));
            db.insert(PUPSQLiteEventStore::integerFromDate(vorn::Date::fromUnixTime(uptime)), *bytes);
        }
        db.exec("COMMIT");
        return file;
    }();
    return path;
}

void BM_EventLogInsertOurs(benchmark::State& state) {
    auto path = scratchFolder() + "/insert-ours.db";
    std::filesystem::remove(path);
    PUPSQLiteEventStore store(path);
    double uptime = 1000;
    for (auto _ : state) {
        auto stored = store.storeEvent(eventAt(uptime += 1));
        if (!stored) state.SkipWithError("store failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EventLogInsertBareSQLite(benchmark::State& state) {
    auto path = scratchFolder() + "/insert-bare.db";
    std::filesystem::remove(path);
    BareDatabase db(path);
    double uptime = 1000;
    for (auto _ : state) {
        // The same work on the event as ours: archive it, then insert.
        auto event = eventAt(uptime += 1);
        auto bytes = qnd_archivedDataWithRootObject(*event);
        db.insert(PUPSQLiteEventStore::integerFromDate(event->date()), *bytes);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EventLogFetchLastHourOurs(benchmark::State& state) {
    PUPSQLiteEventStore store(fullLog());
    auto since = vorn::Date::fromUnixTime(kLogEnd - 3600);
    for (auto _ : state) {
        auto log = store.eventLogWithStartDate(since, vorn::Date::fromUnixTime(kLogEnd));
        if (!log || log->eventDatas().size() != 3601) state.SkipWithError("wrong log");
        benchmark::DoNotOptimize(log);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EventLogFetchLastHourBareSQLite(benchmark::State& state) {
    BareDatabase db(fullLog());
    auto since = PUPSQLiteEventStore::integerFromDate(vorn::Date::fromUnixTime(kLogEnd - 3600));
    for (auto _ : state) {
        auto rows = db.since(since);
        if (rows.size() != 3601) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_EventLogInsertOurs)->UseRealTime();
BENCHMARK(BM_EventLogInsertBareSQLite)->UseRealTime();
BENCHMARK(BM_EventLogFetchLastHourOurs)->UseRealTime();
BENCHMARK(BM_EventLogFetchLastHourBareSQLite)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using vorn::bench::Metric;
    int status = vorn::bench::runAndSummarize(
        argc, argv,
        {{"event log insert", "BM_EventLogInsertOurs/real_time", "BM_EventLogInsertBareSQLite/real_time", Metric::ItemsPerSecond, {},
          "events/s"},
         {"event log fetch of the last hour of 100000", "BM_EventLogFetchLastHourOurs/real_time",
          "BM_EventLogFetchLastHourBareSQLite/real_time", Metric::ItemsPerSecond, {}, "fetches/s"}});
    std::filesystem::remove_all(scratchFolder());
    return status;
}
