#include "Mail/MailCredentialStore.h"

#include "Foundation/FileUtilities.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

constexpr const char* kDomain = "com.quorvin.mail.credentials";

Error storeError(sqlite3* db, const char* what) {
    return Error(kDomain, db ? sqlite3_extended_errcode(db) : 1,
                 Dictionary{{kLocalizedDescriptionKey, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "?")}});
}

}  // namespace

Secret::~Secret() {
    // Best effort: do not leave the secret in freed memory.
    volatile char* p = value_.data();
    for (std::size_t i = 0; i < value_.size(); ++i) p[i] = 0;
}

MailCredentialStore::MailCredentialStore(std::string path) : path_(std::move(path)) {}

MailCredentialStore::~MailCredentialStore() { sqlite3_close_v2(db_); }

Expected<sqlite3*> MailCredentialStore::database() {
    if (db_) return db_;
    // Create the file 0600 before the database opens it; tighten an existing one.
    if (auto prepared = preparePrivateFile(path_); !prepared) return makeUnexpected(prepared.error());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        auto e = storeError(db, "open");
        sqlite3_close_v2(db);
        return makeUnexpected(e);
    }
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    // secure_delete: a replaced or removed password is overwritten, not left in free pages.
    if (sqlite3_exec(db, "PRAGMA secure_delete=ON; "
                         "CREATE TABLE IF NOT EXISTS credentials(account TEXT PRIMARY KEY, secret BLOB NOT NULL)",
                     nullptr, nullptr, &message) != SQLITE_OK) {
        sqlite3_free(message);
        auto e = storeError(db, "schema");
        sqlite3_close_v2(db);
        return makeUnexpected(e);
    }
    db_ = db;
    return db_;
}

Expected<std::optional<Secret>> MailCredentialStore::password(const std::string& accountIdentifier) {
    std::lock_guard lock(mutex_);
    auto db = database();
    if (!db) return makeUnexpected(db.error());
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(*db, "SELECT secret FROM credentials WHERE account = ?", -1, &s, nullptr) != SQLITE_OK)
        return makeUnexpected(storeError(*db, "read"));
    sqlite3_bind_text(s, 1, accountIdentifier.data(), int(accountIdentifier.size()), SQLITE_TRANSIENT);
    std::optional<Secret> out;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        auto p = static_cast<const char*>(sqlite3_column_blob(s, 0));
        out = Secret(std::string(p ? p : "", std::size_t(sqlite3_column_bytes(s, 0))));
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return makeUnexpected(storeError(*db, "read"));
    return out;
}

Expected<void> MailCredentialStore::setPassword(const std::string& accountIdentifier, const std::string& password) {
    std::lock_guard lock(mutex_);
    auto db = database();
    if (!db) return makeUnexpected(db.error());
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(*db, "INSERT INTO credentials(account, secret) VALUES(?, ?) "
                                "ON CONFLICT(account) DO UPDATE SET secret = excluded.secret", -1, &s, nullptr) != SQLITE_OK)
        return makeUnexpected(storeError(*db, "write"));
    sqlite3_bind_text(s, 1, accountIdentifier.data(), int(accountIdentifier.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, password.data(), int(password.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return makeUnexpected(storeError(*db, "write"));
    return {};
}

Expected<void> MailCredentialStore::removePassword(const std::string& accountIdentifier) {
    std::lock_guard lock(mutex_);
    auto db = database();
    if (!db) return makeUnexpected(db.error());
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(*db, "DELETE FROM credentials WHERE account = ?", -1, &s, nullptr) != SQLITE_OK)
        return makeUnexpected(storeError(*db, "remove"));
    sqlite3_bind_text(s, 1, accountIdentifier.data(), int(accountIdentifier.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return makeUnexpected(storeError(*db, "remove"));
    return {};
}

}  // namespace vorn
