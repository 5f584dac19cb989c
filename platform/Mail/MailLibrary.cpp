#include "Mail/MailLibrary.h"

#include "Foundation/FileUtilities.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

Error dbError(sqlite3* db, const char* what) {
    std::string text = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database");
    return Error(kMailLibraryErrorDomain, db ? sqlite3_extended_errcode(db) : 1,
                 Dictionary{{kLocalizedDescriptionKey, text}});
}

// One prepared statement; values are bound by position, never spliced into text.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); return *this; }
    Statement& bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); return *this; }
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindNull(int i) { sqlite3_bind_null(stmt_, i); return *this; }
    Statement& bindValue(int i, const Value& v) {
        if (auto n = v.asInteger()) return bind(i, *n);
        if (auto d = v.asReal()) return bind(i, *d);
        if (auto s = v.asString()) return bind(i, *s);
        return bindNull(i);
    }
    int step() { return sqlite3_step(stmt_); }
    std::int64_t integer(int c) const { return sqlite3_column_int64(stmt_, c); }
    double real(int c) const { return sqlite3_column_double(stmt_, c); }
    std::string text(int c) const {
        auto p = sqlite3_column_text(stmt_, c);
        return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(stmt_, c))) : "";
    }
    bool isNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

Expected<void> exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "?";
        sqlite3_free(message);
        return makeUnexpected(Error(kMailLibraryErrorDomain, sqlite3_extended_errcode(db),
                                    Dictionary{{kLocalizedDescriptionKey, text}}));
    }
    return {};
}

Expected<void> done(sqlite3* db, Statement& s, const char* what) {
    if (!s.ok()) return makeUnexpected(dbError(db, what));
    int rc = s.step();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return makeUnexpected(dbError(db, what));
    return {};
}

std::string joinRecipients(const std::vector<std::string>& recipients) {
    std::string out;
    for (const auto& r : recipients) {
        if (!out.empty()) out += '\n';
        out += r;
    }
    return out;
}

std::vector<std::string> splitRecipients(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        auto nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

constexpr const char* kMessageColumns =
    "m.ROWID, m.mailbox, m.account, m.message_id, m.conversation_id, m.subject, m.sender, m.recipients, "
    "m.date_received, m.size, m.flags, m.parcelink_header, m.has_placeholder";

PVLibraryMessage readMessage(const Statement& s) {
    PVLibraryMessage m;
    m.libraryID = s.integer(0);
    m.mailboxID = s.integer(1);
    m.accountIdentifier = s.text(2);
    m.messageIDHeader = s.text(3);
    m.conversationID = s.integer(4);
    m.subject = s.text(5);
    m.sender = s.text(6);
    m.recipients = splitRecipients(s.text(7));
    m.dateReceived = Date::fromUnixTime(s.real(8));
    m.size = static_cast<std::uint64_t>(s.integer(9));
    m.flags = static_cast<std::uint64_t>(s.integer(10));
    m.parcelinkDeliveryStateHeader = s.text(11);
    m.hasPlaceholderRepresentation = s.integer(12) != 0;
    return m;
}

constexpr const char* kAccountColumns =
    "ROWID, identifier, display_name, email, path, active, purgeable, thread_ops, watch_active, smtp_url, smtp_user";

MailAccount readAccount(const Statement& s) {
    MailAccount a;
    a.rowID = s.integer(0);
    a.identifier = s.text(1);
    a.displayName = s.text(2);
    a.emailAddress = s.text(3);
    a.path = s.text(4);
    a.isActive = s.integer(5) != 0;
    a.supportsPurging = s.integer(6) != 0;
    a.supportsThreadOperations = s.integer(7) != 0;
    a.isActiveForWatch = s.integer(8) != 0;
    a.smtpURL = s.text(9);
    a.smtpUsername = s.text(10);
    return a;
}

constexpr const char* kMailboxColumns = "ROWID, url, type, account, is_local, path";

MailboxInfo readMailbox(const Statement& s) {
    MailboxInfo b;
    b.rowID = s.integer(0);
    b.url = s.text(1);
    b.type = static_cast<MailboxType>(s.integer(2));
    b.accountIdentifier = s.text(3);
    b.isLocal = s.integer(4) != 0;
    b.path = s.text(5);
    return b;
}

// Writes a file atomically: temporary file in the same folder, fsync, rename.
Expected<void> writeFileAtomically(const std::string& path, const Data& data) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return makeUnexpected(posixError(errno, temp));
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return makeUnexpected(posixError(err, temp));
        }
        written += std::size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return makeUnexpected(posixError(err, temp));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return makeUnexpected(posixError(err, path));
    }
    return {};
}

struct LocalMailbox {
    MailboxType type;
    const char* url;
    const char* path;
};
constexpr LocalMailbox kLocalMailboxes[] = {
    {MailboxType::Outbox, "local:///Outbox", "Outbox.mbox"},
    {MailboxType::Drafts, "local:///Drafts", "Drafts.mbox"},
    {MailboxType::Unsent, "local:///Unsent", "Unsent Messages.mbox"},
};

}  // namespace

MailLibrary::MailLibrary(std::string mailDirectory) : mailDirectory_(std::move(mailDirectory)) {}

MailLibrary::~MailLibrary() { sqlite3_close_v2(db_); }

Expected<std::shared_ptr<MailLibrary>> MailLibrary::open(const std::string& mailDirectory) {
    std::error_code ec;
    std::filesystem::create_directories(mailDirectory, ec);
    if (ec) return makeUnexpected(posixError(ec.value(), mailDirectory));
    // Senders, recipients, subjects and bodies are the user's alone.
    if (::chmod(mailDirectory.c_str(), 0700) != 0) return makeUnexpected(posixError(errno, mailDirectory));
    std::shared_ptr<MailLibrary> library(new MailLibrary(mailDirectory));
    if (auto r = library->setUp(); !r) return makeUnexpected(r.error());
    return library;
}

Expected<void> MailLibrary::setUp() {
    std::error_code ec;
    std::filesystem::create_directories(temporaryDirectory(), ec);
    ::chmod(temporaryDirectory().c_str(), 0700);
    std::string path = mailDirectory_ + "/Envelope Index.sqlite";
    // The index is made 0600 before the database opens it; its journals take
    // the index's mode, and ones left by an earlier version are narrowed too.
    if (auto prepared = preparePrivateFile(path); !prepared) return makeUnexpected(prepared.error());
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (fileExists(path + suffix)) {
            if (auto narrowed = preparePrivateFile(path + suffix); !narrowed) return makeUnexpected(narrowed.error());
        }
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        return makeUnexpected(dbError(db_, "open"));
    sqlite3_busy_timeout(db_, 5000);
    static const char* schema = R"SQL(
PRAGMA journal_mode=WAL;
PRAGMA foreign_keys=ON;
CREATE TABLE IF NOT EXISTS accounts(
  ROWID INTEGER PRIMARY KEY, identifier TEXT UNIQUE NOT NULL, display_name TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '', path TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1,
  purgeable INTEGER NOT NULL DEFAULT 0, thread_ops INTEGER NOT NULL DEFAULT 1,
  watch_active INTEGER NOT NULL DEFAULT 0, smtp_url TEXT NOT NULL DEFAULT '', smtp_user TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS mailboxes(
  ROWID INTEGER PRIMARY KEY, url TEXT UNIQUE NOT NULL, type INTEGER NOT NULL DEFAULT 0,
  account TEXT NOT NULL DEFAULT '', is_local INTEGER NOT NULL DEFAULT 0, path TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS messages(
  ROWID INTEGER PRIMARY KEY, mailbox INTEGER NOT NULL REFERENCES mailboxes(ROWID),
  account TEXT NOT NULL DEFAULT '', message_id TEXT NOT NULL DEFAULT '', conversation_id INTEGER NOT NULL DEFAULT 0,
  subject TEXT NOT NULL DEFAULT '', sender TEXT NOT NULL DEFAULT '', recipients TEXT NOT NULL DEFAULT '',
  date_received REAL NOT NULL DEFAULT 0, size INTEGER NOT NULL DEFAULT 0, flags INTEGER NOT NULL DEFAULT 0,
  vip INTEGER NOT NULL DEFAULT 0, includes_me INTEGER NOT NULL DEFAULT 0, thread_notify INTEGER NOT NULL DEFAULT 0,
  parcelink_header TEXT NOT NULL DEFAULT '', has_placeholder INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS messages_mailbox ON messages(mailbox);
CREATE TABLE IF NOT EXISTS message_metadata(
  message INTEGER NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(message, key));
)SQL";
    if (auto r = exec(db_, schema); !r) return r;
    for (const auto& box : kLocalMailboxes) {
        Statement s(db_, "INSERT OR IGNORE INTO mailboxes(url, type, account, is_local, path) VALUES(?, ?, '', 1, ?)");
        s.bind(1, std::string(box.url)).bind(2, std::int64_t(box.type)).bind(3, std::string(box.path));
        if (auto r = done(db_, s, "create local mailbox"); !r) return r;
    }
    return {};
}

Expected<std::vector<MailAccount>> MailLibrary::accounts() {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kAccountColumns + " FROM accounts ORDER BY ROWID");
    if (!s.ok()) return makeUnexpected(dbError(db_, "accounts"));
    std::vector<MailAccount> out;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out.push_back(readAccount(s));
    if (rc != SQLITE_DONE) return makeUnexpected(dbError(db_, "accounts"));
    return out;
}

Expected<MailAccount> MailLibrary::addAccount(MailAccount account) {
    if (account.identifier.empty())
        return makeUnexpected(Error(kMailLibraryErrorDomain, 2, Dictionary{{kLocalizedDescriptionKey, "account without identifier"}}));
    std::lock_guard lock(mutex_);
    if (account.path.empty()) account.path = account.identifier;
    // The folder name comes from outside: keep it one plain path component.
    if (account.path.find('/') != std::string::npos || account.path == "." || account.path == ".." ||
        account.path == "tmp" || account.path == "Placeholders")
        return makeUnexpected(Error(kMailLibraryErrorDomain, 2, Dictionary{{kLocalizedDescriptionKey, "bad account path"}}));
    Statement s(db_,
                "INSERT INTO accounts(identifier, display_name, email, path, active, purgeable, thread_ops, watch_active, "
                "smtp_url, smtp_user) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, account.identifier).bind(2, account.displayName).bind(3, account.emailAddress).bind(4, account.path);
    s.bind(5, std::int64_t(account.isActive)).bind(6, std::int64_t(account.supportsPurging));
    s.bind(7, std::int64_t(account.supportsThreadOperations)).bind(8, std::int64_t(account.isActiveForWatch));
    s.bind(9, account.smtpURL).bind(10, account.smtpUsername);
    if (auto r = done(db_, s, "add account"); !r) return makeUnexpected(r.error());
    account.rowID = sqlite3_last_insert_rowid(db_);
    Statement box(db_, "INSERT OR IGNORE INTO mailboxes(url, type, account, is_local, path) VALUES(?, ?, ?, 0, ?)");
    box.bind(1, "account://" + account.identifier + "/INBOX").bind(2, std::int64_t(MailboxType::Inbox));
    box.bind(3, account.identifier).bind(4, account.path + "/INBOX.mbox");
    if (auto r = done(db_, box, "add inbox"); !r) return makeUnexpected(r.error());
    return account;
}

Expected<void> MailLibrary::removeAccount(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM accounts WHERE identifier = ?");
    s.bind(1, identifier);
    return done(db_, s, "remove account");
}

Expected<void> MailLibrary::setAccountActive(const std::string& identifier, bool active) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE accounts SET active = ? WHERE identifier = ?");
    s.bind(1, std::int64_t(active)).bind(2, identifier);
    return done(db_, s, "set account active");
}

Expected<std::optional<MailAccount>> MailLibrary::accountWithIdentifier(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE identifier = ?");
    if (!s.ok()) return makeUnexpected(dbError(db_, "account"));
    s.bind(1, identifier);
    int rc = s.step();
    if (rc == SQLITE_ROW) return std::optional<MailAccount>(readAccount(s));
    if (rc == SQLITE_DONE) return std::optional<MailAccount>();
    return makeUnexpected(dbError(db_, "account"));
}

Expected<std::optional<MailAccount>> MailLibrary::accountForMessage(const PVLibraryMessage& message) {
    return accountWithIdentifier(message.accountIdentifier);
}

Expected<MailboxInfo> MailLibrary::outboxMailbox() { return localMailbox(MailboxType::Outbox); }

Expected<MailboxInfo> MailLibrary::localMailbox(MailboxType type) {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kMailboxColumns + " FROM mailboxes WHERE is_local = 1 AND type = ?");
    if (!s.ok()) return makeUnexpected(dbError(db_, "local mailbox"));
    s.bind(1, std::int64_t(type));
    if (s.step() == SQLITE_ROW) return readMailbox(s);
    return makeUnexpected(dbError(db_, "local mailbox missing"));
}

Expected<std::vector<MailboxInfo>> MailLibrary::mailboxes() {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kMailboxColumns + " FROM mailboxes ORDER BY ROWID");
    if (!s.ok()) return makeUnexpected(dbError(db_, "mailboxes"));
    std::vector<MailboxInfo> out;
    while (s.step() == SQLITE_ROW) out.push_back(readMailbox(s));
    return out;
}

Expected<std::vector<MailboxInfo>> MailLibrary::mailboxesForAccount(const std::string& accountIdentifier) {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kMailboxColumns + " FROM mailboxes WHERE account = ? AND is_local = 0 ORDER BY ROWID");
    if (!s.ok()) return makeUnexpected(dbError(db_, "mailboxes"));
    s.bind(1, accountIdentifier);
    std::vector<MailboxInfo> out;
    while (s.step() == SQLITE_ROW) out.push_back(readMailbox(s));
    return out;
}

Expected<std::optional<MailboxInfo>> MailLibrary::mailboxOfType(const std::string& accountIdentifier, MailboxType type) {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kMailboxColumns + " FROM mailboxes WHERE account = ? AND type = ? AND is_local = 0");
    if (!s.ok()) return makeUnexpected(dbError(db_, "mailbox of type"));
    s.bind(1, accountIdentifier).bind(2, std::int64_t(type));
    if (s.step() == SQLITE_ROW) return std::optional<MailboxInfo>(readMailbox(s));
    return std::optional<MailboxInfo>();
}

Expected<std::optional<MailboxInfo>> MailLibrary::mailboxWithID(std::int64_t rowID) {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kMailboxColumns + " FROM mailboxes WHERE ROWID = ?");
    if (!s.ok()) return makeUnexpected(dbError(db_, "mailbox"));
    s.bind(1, rowID);
    if (s.step() == SQLITE_ROW) return std::optional<MailboxInfo>(readMailbox(s));
    return std::optional<MailboxInfo>();
}

Expected<std::string> MailLibrary::mailboxPathLocked(std::int64_t mailboxID) {
    Statement s(db_, "SELECT path FROM mailboxes WHERE ROWID = ?");
    if (!s.ok()) return makeUnexpected(dbError(db_, "mailbox path"));
    s.bind(1, mailboxID);
    if (s.step() == SQLITE_ROW) return mailDirectory_ + "/" + s.text(0);
    return makeUnexpected(Error(kMailLibraryErrorDomain, 3, Dictionary{{kLocalizedDescriptionKey, "no such mailbox"}}));
}

std::string MailLibrary::bodyPath(const PVLibraryMessage& message) {
    std::lock_guard lock(mutex_);
    auto folder = mailboxPathLocked(message.mailboxID);
    if (!folder) return {};
    return *folder + "/Messages/" + std::to_string(message.libraryID) + ".emlx";
}

std::string MailLibrary::attachmentsPath(const PVLibraryMessage& message) {
    std::lock_guard lock(mutex_);
    auto folder = mailboxPathLocked(message.mailboxID);
    if (!folder) return {};
    return *folder + "/Attachments/" + std::to_string(message.libraryID);
}

Expected<PVLibraryMessage> MailLibrary::addMessage(std::int64_t mailboxID, PVLibraryMessage message, const Data& body) {
    {
        std::lock_guard lock(mutex_);
        auto folder = mailboxPathLocked(mailboxID);
        if (!folder) return makeUnexpected(folder.error());
        if (auto r = exec(db_, "BEGIN IMMEDIATE"); !r) return makeUnexpected(r.error());
        Statement s(db_,
                    "INSERT INTO messages(mailbox, account, message_id, conversation_id, subject, sender, recipients, "
                    "date_received, size, flags, parcelink_header, has_placeholder) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, mailboxID).bind(2, message.accountIdentifier).bind(3, message.messageIDHeader);
        s.bind(4, message.conversationID).bind(5, message.subject).bind(6, message.sender);
        s.bind(7, joinRecipients(message.recipients)).bind(8, message.dateReceived.timeIntervalSince1970());
        s.bind(9, std::int64_t(body.size())).bind(10, std::int64_t(message.flags));
        s.bind(11, message.parcelinkDeliveryStateHeader).bind(12, std::int64_t(message.hasPlaceholderRepresentation));
        if (auto r = done(db_, s, "add message"); !r) {
            exec(db_, "ROLLBACK");
            return makeUnexpected(r.error());
        }
        message.libraryID = sqlite3_last_insert_rowid(db_);
        message.mailboxID = mailboxID;
        message.size = body.size();
        std::string path = *folder + "/Messages/" + std::to_string(message.libraryID) + ".emlx";
        if (auto w = writeFileAtomically(path, body); !w) {
            exec(db_, "ROLLBACK");
            return makeUnexpected(w.error());
        }
        if (auto r = exec(db_, "COMMIT"); !r) {
            ::unlink(path.c_str());
            exec(db_, "ROLLBACK");
            return makeUnexpected(r.error());
        }
    }
    notify({MailStoreChange::Kind::MessagesAdded, mailboxID, {message.libraryID}, 0});
    return message;
}

Expected<std::vector<PVLibraryMessage>> MailLibrary::messagesInMailbox(std::int64_t mailboxID) {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kMessageColumns + " FROM messages m WHERE m.mailbox = ? ORDER BY m.ROWID");
    if (!s.ok()) return makeUnexpected(dbError(db_, "messages"));
    s.bind(1, mailboxID);
    std::vector<PVLibraryMessage> out;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out.push_back(readMessage(s));
    if (rc != SQLITE_DONE) return makeUnexpected(dbError(db_, "messages"));
    return out;
}

Expected<std::optional<PVLibraryMessage>> MailLibrary::messageWithLibraryID(std::int64_t libraryID) {
    std::lock_guard lock(mutex_);
    Statement s(db_, std::string("SELECT ") + kMessageColumns + " FROM messages m WHERE m.ROWID = ?");
    if (!s.ok()) return makeUnexpected(dbError(db_, "message"));
    s.bind(1, libraryID);
    if (s.step() == SQLITE_ROW) return std::optional<PVLibraryMessage>(readMessage(s));
    return std::optional<PVLibraryMessage>();
}

Expected<void> MailLibrary::iterateMessages(const PVMessageCriterion& criterion,
                                            const std::function<bool(const PVLibraryMessage&)>& handler) {
    std::vector<PVLibraryMessage> matches;
    {
        std::lock_guard lock(mutex_);
        std::string sql = std::string("SELECT ") + kMessageColumns + " FROM messages m WHERE ";
        std::vector<Value> binds;
        criterion.appendSQL(sql, binds, Date::now().timeIntervalSince1970());
        sql += " ORDER BY m.date_received, m.ROWID";
        Statement s(db_, sql);
        if (!s.ok()) return makeUnexpected(dbError(db_, "query"));
        for (std::size_t i = 0; i < binds.size(); ++i) s.bindValue(int(i + 1), binds[i]);
        int rc;
        while ((rc = s.step()) == SQLITE_ROW) matches.push_back(readMessage(s));
        if (rc != SQLITE_DONE) return makeUnexpected(dbError(db_, "query"));
    }
    // The handler runs without the lock, so it may change the library.
    for (const auto& m : matches)
        if (!handler(m)) break;
    return {};
}

Expected<std::vector<PVLibraryMessage>> MailLibrary::loadMessages(const PVMessageCriterion& criterion, std::size_t limit) {
    std::vector<PVLibraryMessage> out;
    auto r = iterateMessages(criterion, [&](const PVLibraryMessage& m) {
        if (out.size() >= limit) return false;
        out.push_back(m);
        return out.size() < limit;
    });
    if (!r) return makeUnexpected(r.error());
    return out;
}

Expected<void> MailLibrary::setFlags(const std::vector<std::int64_t>& libraryIDs, std::uint64_t set, std::uint64_t clear) {
    if (libraryIDs.empty()) return {};
    std::int64_t mailbox = 0;
    {
        std::lock_guard lock(mutex_);
        if (auto r = exec(db_, "BEGIN IMMEDIATE"); !r) return r;
        for (auto id : libraryIDs) {
            Statement s(db_, "UPDATE messages SET flags = ((flags & ~?) | ?) WHERE ROWID = ? RETURNING mailbox");
            if (!s.ok()) {
                exec(db_, "ROLLBACK");
                return makeUnexpected(dbError(db_, "set flags"));
            }
            s.bind(1, std::int64_t(clear)).bind(2, std::int64_t(set)).bind(3, id);
            int rc = s.step();
            if (rc == SQLITE_ROW) {
                std::int64_t m = s.integer(0);
                mailbox = (mailbox == 0 || mailbox == m) ? m : -1;
                rc = s.step();
            }
            if (rc != SQLITE_DONE) {
                auto e = dbError(db_, "set flags");
                exec(db_, "ROLLBACK");
                return makeUnexpected(e);
            }
        }
        if (auto r = exec(db_, "COMMIT"); !r) {
            exec(db_, "ROLLBACK");
            return r;
        }
    }
    notify({MailStoreChange::Kind::FlagsChanged, mailbox < 0 ? 0 : mailbox, libraryIDs, set | clear});
    return {};
}

Expected<void> MailLibrary::deleteMessages(const std::vector<std::int64_t>& libraryIDs) {
    if (libraryIDs.empty()) return {};
    std::vector<std::string> files;
    std::int64_t mailbox = 0;
    {
        std::lock_guard lock(mutex_);
        if (auto r = exec(db_, "BEGIN IMMEDIATE"); !r) return r;
        for (auto id : libraryIDs) {
            Statement q(db_, "SELECT mailbox FROM messages WHERE ROWID = ?");
            q.bind(1, id);
            if (q.step() != SQLITE_ROW) continue;
            std::int64_t m = q.integer(0);
            mailbox = (mailbox == 0 || mailbox == m) ? m : -1;
            if (auto folder = mailboxPathLocked(m)) {
                files.push_back(*folder + "/Messages/" + std::to_string(id) + ".emlx");
                files.push_back(*folder + "/Attachments/" + std::to_string(id));
            }
            Statement d(db_, "DELETE FROM messages WHERE ROWID = ?");
            d.bind(1, id);
            Statement md(db_, "DELETE FROM message_metadata WHERE message = ?");
            md.bind(1, id);
            if (auto r = done(db_, d, "delete message"); !r) {
                exec(db_, "ROLLBACK");
                return r;
            }
            if (auto r = done(db_, md, "delete metadata"); !r) {
                exec(db_, "ROLLBACK");
                return r;
            }
        }
        if (auto r = exec(db_, "COMMIT"); !r) {
            exec(db_, "ROLLBACK");
            return r;
        }
    }
    for (const auto& f : files) {
        std::error_code ec;
        std::filesystem::remove_all(f, ec);
    }
    notify({MailStoreChange::Kind::MessagesDeleted, mailbox < 0 ? 0 : mailbox, libraryIDs, 0});
    return {};
}

Expected<void> MailLibrary::moveMessages(const std::vector<std::int64_t>& libraryIDs, std::int64_t mailboxID) {
    if (libraryIDs.empty()) return {};
    {
        std::lock_guard lock(mutex_);
        auto target = mailboxPathLocked(mailboxID);
        if (!target) return makeUnexpected(target.error());
        for (auto id : libraryIDs) {
            Statement q(db_, "SELECT mailbox FROM messages WHERE ROWID = ?");
            q.bind(1, id);
            if (q.step() != SQLITE_ROW) continue;
            auto source = mailboxPathLocked(q.integer(0));
            if (!source) continue;
            std::string name = "/Messages/" + std::to_string(id) + ".emlx";
            std::error_code ec;
            std::filesystem::create_directories(*target + "/Messages", ec);
            std::filesystem::rename(*source + name, *target + name, ec);
            if (ec && ec != std::errc::no_such_file_or_directory) return makeUnexpected(posixError(ec.value(), *target + name));
            Statement u(db_, "UPDATE messages SET mailbox = ? WHERE ROWID = ?");
            u.bind(1, mailboxID).bind(2, id);
            if (auto r = done(db_, u, "move message"); !r) return r;
        }
    }
    notify({MailStoreChange::Kind::MessagesAdded, mailboxID, libraryIDs, 0});
    return {};
}

Expected<void> MailLibrary::compact() {
    std::lock_guard lock(mutex_);
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
        return makeUnexpected(dbError(db_, "compact"));
    return {};
}

Expected<Data> MailLibrary::bodyData(const PVLibraryMessage& message) {
    std::string path = bodyPath(message);
    if (path.empty()) return makeUnexpected(posixError(ENOENT));
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return makeUnexpected(posixError(errno, path));
    Data data;
    std::uint8_t buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return makeUnexpected(posixError(err, path));
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

Expected<std::optional<std::string>> MailLibrary::metadata(std::int64_t libraryID, const std::string& key) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT value FROM message_metadata WHERE message = ? AND key = ?");
    if (!s.ok()) return makeUnexpected(dbError(db_, "metadata"));
    s.bind(1, libraryID).bind(2, key);
    int rc = s.step();
    if (rc == SQLITE_ROW) return std::optional<std::string>(s.text(0));
    if (rc == SQLITE_DONE) return std::optional<std::string>();
    return makeUnexpected(dbError(db_, "metadata"));
}

Expected<void> MailLibrary::setMetadata(std::int64_t libraryID, const std::string& key,
                                        const std::optional<std::string>& value) {
    std::lock_guard lock(mutex_);
    if (!value) {
        Statement s(db_, "DELETE FROM message_metadata WHERE message = ? AND key = ?");
        s.bind(1, libraryID).bind(2, key);
        return done(db_, s, "clear metadata");
    }
    Statement s(db_, "INSERT INTO message_metadata(message, key, value) VALUES(?, ?, ?) "
                     "ON CONFLICT(message, key) DO UPDATE SET value = excluded.value");
    s.bind(1, libraryID).bind(2, key).bind(3, *value);
    return done(db_, s, "set metadata");
}

std::uint64_t MailLibrary::addObserver(Observer observer) {
    std::lock_guard lock(observerMutex_);
    std::uint64_t token = nextToken_++;
    observers_[token] = std::move(observer);
    return token;
}

void MailLibrary::removeObserver(std::uint64_t token) {
    std::lock_guard lock(observerMutex_);
    observers_.erase(token);
}

void MailLibrary::notify(const MailStoreChange& change) {
    std::vector<Observer> copy;
    {
        std::lock_guard lock(observerMutex_);
        for (auto& [token, o] : observers_) copy.push_back(o);
    }
    for (auto& o : copy) o(change);
}

}  // namespace vorn
