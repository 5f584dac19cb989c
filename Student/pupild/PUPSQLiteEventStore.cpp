#include "PUPSQLiteEventStore.h"

#include "Foundation/Assert.h"
#include "Foundation/FileUtilities.h"
#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"
#include "Quendle/QNDArchiving.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

namespace {

const vorn::Logger& generalLog() {
    static const vorn::Logger log("com.quorvin.orvelle", "General");
    return log;
}

constexpr int kSchemaVersion = 1;
// Read-write, create, no mutex.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

std::string schemaStatement() {
    return "CREATE TABLE IF NOT EXISTS EVENTS (EVENT_ID INTEGER PRIMARY KEY, DATE INT NOT NULL, EVENT_DATA BLOB, "
           "EVENT_DATA_LENGTH INT); PRAGMA user_version = " +
           std::to_string(kSchemaVersion);
}

bool isCorruption(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One prepared statement, finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { finalize(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int code() const { return code_; }
    sqlite3_stmt* get() const { return stmt_; }
    bool bind(int index, std::int64_t value) { return keep(sqlite3_bind_int64(stmt_, index, value)); }
    bool bind(int index, const vorn::Data& bytes) {
        // An empty archive is still a blob, never NULL.
        static const std::uint8_t none = 0;
        return keep(sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &none : bytes.data(), bytes.size(),
                                        SQLITE_TRANSIENT));
    }
    int step() { return code_ = sqlite3_step(stmt_); }
    // Done before a failure is handled: a connection with live statements cannot close.
    int finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return code_;
    }

private:
    bool keep(int code) {
        code_ = code;
        return code == SQLITE_OK;
    }
    sqlite3_stmt* stmt_ = nullptr;
    int code_ = SQLITE_OK;
};

}  // namespace

PUPSQLiteEventStore::PUPSQLiteEventStore() {
    if (auto folder = ovk_uniqueTemporaryDirectoryURL()) databaseURL_ = *folder + "/events.db";
    else generalLog().error("Failed to make a temporary folder for the event store: %{public}@", folder.error().description());
}

PUPSQLiteEventStore::PUPSQLiteEventStore(std::string databaseURL) : databaseURL_(std::move(databaseURL)) {
    VORN_PARAMETER_ASSERT_NAMED(!databaseURL_.empty(), "databaseURL");
}

PUPSQLiteEventStore::~PUPSQLiteEventStore() {
    if (auto closed = closeWithError(); !closed)
        generalLog().error("Failed to close event store database. Error: %{public}@", closed.error().description());
}

std::int64_t PUPSQLiteEventStore::integerFromDate(vorn::Date date) {
    return std::int64_t(std::trunc(date.timeIntervalSince1970()));
}

vorn::Error PUPSQLiteEventStore::sqliteErrorWithCode(int code, const char* description) {
    vorn::Dictionary userInfo;
    if (description) userInfo.set(vorn::kLocalizedDescriptionKey, std::string(description));
    return vorn::Error(kPUPSQLiteErrorDomain, code, std::move(userInfo));
}

// MARK: - Connection

vorn::Expected<void> PUPSQLiteEventStore::openWithError() {
    if (db_) return {};
    if (databaseURL_.empty()) return std::unexpected(sqliteErrorWithCode(SQLITE_CANTOPEN, "No database location"));
    auto parent = std::filesystem::path(databaseURL_).parent_path().string();
    if (!parent.empty()) {
        // The student's history is for the daemon's user alone, like its configuration files.
        if (auto made = vorn::createDirectory(parent, 0700); !made) return std::unexpected(made.error());
        ::chmod(parent.c_str(), 0700);
    }
    auto opened = _openWithError();
    if (!opened && isCorruption(int(opened.error().code))) {
        generalLog().error("Event store database is corrupt, starting a new one. Error: %{public}@",
                           opened.error().description());
        if (auto removed = removeDatabaseFiles(); !removed) return removed;
        opened = _openWithError();
    }
    if (!opened) return opened;
    if (auto migrated = migrateDatabaseWithError(); !migrated) return migrated;
    return createTableWithError();
}

vorn::Expected<void> PUPSQLiteEventStore::_openWithError() {
    // Made 0600 before SQLite opens it; its journal files take the database's mode.
    if (int fd = ::open(databaseURL_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(databaseURL_.c_str(), &db, kOpenFlags, nullptr);
    if (code != SQLITE_OK) {
        auto error = sqliteErrorWithCode(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        sqlite3_close_v2(db);
        return std::unexpected(error);
    }
    db_ = db;
    // The teacher's fetches read while events are written; WAL keeps each from
    // waiting on the other. A file that is not a database fails here already.
    if (auto wal = executeSQL("PRAGMA journal_mode = WAL", nullptr); !wal) {
        closeWithError();
        return std::unexpected(wal.error());
    }
    return {};
}

vorn::Expected<void> PUPSQLiteEventStore::closeWithError() {
    if (!db_) return {};
    int code = sqlite3_close(db_);
    if (code != SQLITE_OK) return std::unexpected(sqliteErrorWithCode(code, sqlite3_errmsg(db_)));
    db_ = nullptr;
    return {};
}

vorn::Expected<void> PUPSQLiteEventStore::removeDatabaseFiles() {
    // The journal files of WAL would otherwise be replayed into the new file.
    for (const char* suffix : {"-wal", "-shm", ""})
        if (auto removed = ovk_safeRemoveItemAtURL(databaseURL_ + suffix); !removed) return removed;
    return {};
}

vorn::Expected<void> PUPSQLiteEventStore::migrateDatabaseWithError() {
    std::int64_t version = -1;
    auto read = executeSQL("PRAGMA user_version", [&](int columnCount, char** values, char**) {
        if (columnCount == 1 && values[0]) version = std::strtoll(values[0], nullptr, 10);
        return 0;
    });
    if (version == kSchemaVersion) return {};
    if (!read) generalLog().error("Failed to get db schema version %{public}@", read.error().description());
    if (auto closed = closeWithError(); !closed) {
        generalLog().error("Failed to close database connection for migration %{public}@", closed.error().description());
        return closed;
    }
    if (auto removed = removeDatabaseFiles(); !removed) {
        generalLog().error("Failed to delete database file. Error: %{public}@", removed.error().description());
        return removed;
    }
    if (auto reopened = _openWithError(); !reopened) {
        generalLog().error("Failed to reopen database %{public}@", reopened.error().description());
        return reopened;
    }
    return {};
}

vorn::Expected<void> PUPSQLiteEventStore::createTableWithError() {
    auto created = executeSQL(schemaStatement(), nullptr);
    if (!created && isCorruption(int(created.error().code))) return std::unexpected(statementFailure(int(created.error().code)));
    return created;
}

vorn::Expected<void> PUPSQLiteEventStore::executeSQL(const std::string& sql, const RowHandler& rowHandler) {
    VORN_PARAMETER_ASSERT_NAMED(!sql.empty(), "sql");
    auto callback = [](void* context, int columnCount, char** values, char** names) -> int {
        return (*static_cast<const RowHandler*>(context))(columnCount, values, names);
    };
    char* message = nullptr;
    int code = sqlite3_exec(db_, sql.c_str(), rowHandler ? +callback : nullptr,
                            rowHandler ? const_cast<RowHandler*>(&rowHandler) : nullptr, &message);
    if (code == SQLITE_OK) return {};
    auto error = sqliteErrorWithCode(code, message);
    sqlite3_free(message);
    return std::unexpected(error);
}

vorn::Error PUPSQLiteEventStore::statementFailure(int code) {
    auto error = sqliteErrorWithCode(code, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    if (isCorruption(code)) {
        generalLog().error("Event store database is corrupt, starting a new one. Error: %{public}@", error.description());
        if (auto closed = closeWithError(); !closed) return error;
        if (auto removed = removeDatabaseFiles(); !removed)
            generalLog().error("Failed to delete database file. Error: %{public}@", removed.error().description());
    }
    return error;
}

// MARK: - Protocol

vorn::Expected<void> PUPSQLiteEventStore::storeEvent(const std::shared_ptr<OVKLogEvent>& event) {
    VORN_PARAMETER_ASSERT(event);
    auto archive = qnd_archivedDataWithRootObject(*event);
    if (!archive) return std::unexpected(archive.error());
    if (auto opened = openWithError(); !opened) return opened;
    Statement insert(db_, "INSERT INTO EVENTS (DATE, EVENT_DATA, EVENT_DATA_LENGTH) VALUES (?, ?, ?);");
    if (insert.code() != SQLITE_OK) return std::unexpected(statementFailure(insert.finalize()));
    if (!insert.bind(1, integerFromDate(event->date())) || !insert.bind(2, *archive) ||
        !insert.bind(3, std::int64_t(archive->size())))
        return std::unexpected(statementFailure(insert.finalize()));
    if (insert.step() != SQLITE_DONE) return std::unexpected(statementFailure(insert.finalize()));
    return {};
}

vorn::Expected<OVKEventLog> PUPSQLiteEventStore::eventLogWithStartDate(vorn::Date startDate, vorn::Date endDate) {
    if (auto opened = openWithError(); !opened) return std::unexpected(opened.error());
    Statement select(db_, "SELECT EVENT_DATA FROM EVENTS WHERE DATE >= ? ORDER BY EVENT_ID;");
    if (select.code() != SQLITE_OK || !select.bind(1, integerFromDate(startDate)))
        return std::unexpected(statementFailure(select.finalize()));
    // Identical archives collapse into one; the rest keep the order they were stored in.
    std::set<vorn::Data> seen;
    std::vector<vorn::Data> datas;
    while (select.step() == SQLITE_ROW) {
        // The blob's own length counts, whatever the length column says.
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(select.get(), 0));
        int length = sqlite3_column_bytes(select.get(), 0);
        if (!bytes || length <= 0) continue;
        vorn::Data data(bytes, bytes + length);
        if (seen.insert(data).second) datas.push_back(std::move(data));
    }
    if (select.code() != SQLITE_DONE) return std::unexpected(statementFailure(select.finalize()));
    return OVKEventLog::initWithEventDatas(startDate, endDate, std::move(datas));
}

vorn::Expected<void> PUPSQLiteEventStore::purgeEventsBeforeDate(vorn::Date date) {
    if (auto opened = openWithError(); !opened) return opened;
    Statement remove(db_, "DELETE FROM EVENTS WHERE DATE < ?;");
    if (remove.code() != SQLITE_OK || !remove.bind(1, integerFromDate(date)))
        return std::unexpected(statementFailure(remove.finalize()));
    if (remove.step() != SQLITE_DONE) return std::unexpected(statementFailure(remove.finalize()));
    return {};
}
