// The event log on an SQLite database (WAL journal): one row per event with its
// date in whole seconds and the event's keyed archive. Opening is lazy; a
// database of another schema version, or one SQLite finds corrupt, is deleted
// and started anew (the failing operation still reports its error).
//
//   auto store = std::make_shared<PUPSQLiteEventStore>(eventsFolder + "/LogEvents.db");
//   store->storeEvent(event);
//   auto log = store->eventLogWithStartDate(since, now);
//
// Main thread only: the connection is opened without SQLite's own mutex.
#pragma once

#include "PUPEventStoreProtocol.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

inline constexpr const char* kPUPSQLiteErrorDomain = "SQLite3";

class PUPSQLiteEventStore : public PUPEventStoreProtocol {
public:
    // "events.db" in a fresh unique temporary folder.
    PUPSQLiteEventStore();
    explicit PUPSQLiteEventStore(std::string databaseURL);
    ~PUPSQLiteEventStore() override;
    PUPSQLiteEventStore(const PUPSQLiteEventStore&) = delete;
    PUPSQLiteEventStore& operator=(const PUPSQLiteEventStore&) = delete;

    const std::string& databaseURL() const { return databaseURL_; }

    vorn::Expected<void> storeEvent(const std::shared_ptr<OVKLogEvent>& event) override;
    vorn::Expected<OVKEventLog> eventLogWithStartDate(vorn::Date startDate, vorn::Date endDate) override;
    vorn::Expected<void> purgeEventsBeforeDate(vorn::Date date) override;

    // Whole seconds since 1970, truncated toward zero.
    static std::int64_t integerFromDate(vorn::Date date);
    static vorn::Error sqliteErrorWithCode(int code, const char* description);

private:
    using RowHandler = std::function<int(int columnCount, char** values, char** names)>;

    vorn::Expected<void> openWithError();
    vorn::Expected<void> _openWithError();
    vorn::Expected<void> closeWithError();
    vorn::Expected<void> migrateDatabaseWithError();
    vorn::Expected<void> createTableWithError();
    vorn::Expected<void> executeSQL(const std::string& sql, const RowHandler& rowHandler);
    vorn::Expected<void> removeDatabaseFiles();
    // A failed statement's error; a file SQLite finds corrupt is also dropped
    // so that the next operation starts a new one.
    vorn::Error statementFailure(int code);

    std::string databaseURL_;
    sqlite3* db_ = nullptr;  // owned; closed in closeWithError
};
