#include "OrvelleKit/OVKKeychain.h"

#include "OrvelleKit/OVKError.h"

#include "Foundation/FileUtilities.h"
#include "Log/Log.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kMaxCommonNameBytes = 256;

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Keychain");
    return logger;
}

vorn::Error keychainError(const std::string& reason) {
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodeKeychain, {{vorn::kLocalizedDescriptionKey, reason}});
}

vorn::Error sqliteError(sqlite3* db, const char* what) {
    return keychainError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// A prepared statement, finalized on scope exit.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    void bind(int index, const vorn::Data& data) {
        sqlite3_bind_blob(statement_, index, data.data(), int(data.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    int step() { return sqlite3_step(statement_); }
    vorn::Data blob(int column) const {
        auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
        int length = sqlite3_column_bytes(statement_, column);
        return bytes ? vorn::Data(bytes, bytes + length) : vorn::Data();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// secure_delete overwrites removed items in the file, so a removed key is gone, not just unlinked.
constexpr const char* kSchema =
    "PRAGMA secure_delete = ON;"
    "CREATE TABLE IF NOT EXISTS items ("
    " persistent_id BLOB PRIMARY KEY,"
    " kind INTEGER NOT NULL,"
    " access_group TEXT NOT NULL,"
    " fingerprint TEXT NOT NULL,"
    " certificate BLOB NOT NULL,"
    " private_key BLOB,"
    " created INTEGER NOT NULL,"
    " UNIQUE (kind, access_group, fingerprint));";

constexpr std::size_t kPersistentIDLength = 16;

// Creates the file with mode 0600 before SQLite opens it, so the store is
// never readable by others, not even for a moment.
vorn::Expected<void> prepareFile(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (auto made = vorn::createDirectory(path.substr(0, slash), 0700); !made) return made;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return vorn::makeUnexpected(vorn::posixError(errno, path));
    int result = ::fchmod(fd, 0600);
    int err = errno;
    ::close(fd);
    if (result != 0) return vorn::makeUnexpected(vorn::posixError(err, path));
    return {};
}

struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

}  // namespace

vorn::Expected<std::shared_ptr<OVKKeychain>> OVKKeychain::openAtPath(const std::string& path) {
    if (auto prepared = prepareFile(path); !prepared) return vorn::makeUnexpected(prepared.error());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        auto error = sqliteError(db, "open");
        sqlite3_close(db);
        return vorn::makeUnexpected(error);
    }
    sqlite3_busy_timeout(db, 2000);
    char* message = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        auto error = keychainError(std::string("schema: ") + (message ? message : "?"));
        sqlite3_free(message);
        sqlite3_close(db);
        return vorn::makeUnexpected(error);
    }
    return std::make_shared<OVKKeychain>(Private{}, path, db);
}

OVKKeychain::OVKKeychain(Private, std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

OVKKeychain::~OVKKeychain() { sqlite3_close(db_); }

vorn::Expected<std::shared_ptr<OVKIdentity>> OVKKeychain::makeIdentityWithConfiguration(
    const OVKIdentityConfiguration& configuration) {
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) return vorn::makeUnexpected(keychainError("key generation failed"));
    std::unique_ptr<X509, X509Deleter> certificate(X509_new());
    if (!certificate) return vorn::makeUnexpected(keychainError("certificate allocation failed"));

    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) return vorn::makeUnexpected(keychainError("no random serial"));
    serial[0] &= 0x7F;  // a positive serial number
    BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(certificate.get()));
    BN_free(serialNumber);

    vorn::Date start = configuration.startDate().value_or(vorn::Date::now());
    vorn::Date end = start.addingTimeInterval(configuration.validityInterval());
    ASN1_TIME_set(X509_getm_notBefore(certificate.get()), time_t(start.timeIntervalSince1970()));
    ASN1_TIME_set(X509_getm_notAfter(certificate.get()), time_t(end.timeIntervalSince1970()));

    X509_NAME* name = X509_get_subject_name(certificate.get());
    const auto& commonName = configuration.commonName();
    // The names the daemon makes ("member: <user> <UUID>") outgrow X.509's
    // advisory 64 characters, and an empty name is a requester's right: any
    // UTF-8 text up to kMaxCommonNameBytes is written as a UTF8String.
    ASN1_STRING* text = nullptr;
    if (commonName.size() > kMaxCommonNameBytes ||
        ASN1_mbstring_ncopy(&text, reinterpret_cast<const unsigned char*>(commonName.data()), int(commonName.size()),
                            MBSTRING_UTF8, B_ASN1_UTF8STRING, 0, long(kMaxCommonNameBytes)) < 0)
        return vorn::makeUnexpected(keychainError("common name must be at most 256 bytes of UTF-8"));
    const int added = X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_UTF8STRING, ASN1_STRING_get0_data(text),
                                                 ASN1_STRING_length(text), -1, 0);
    ASN1_STRING_free(text);
    if (added != 1) return vorn::makeUnexpected(keychainError("common name could not be written"));
    X509_set_issuer_name(certificate.get(), name);
    X509_set_pubkey(certificate.get(), key.get());

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:FALSE"},
        {NID_key_usage, "critical,digitalSignature,keyAgreement"},
        {NID_ext_key_usage, "clientAuth,serverAuth"},
        {NID_subject_key_identifier, "hash"},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension) return vorn::makeUnexpected(keychainError("certificate extension failed"));
        X509_add_ext(certificate.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0)
        return vorn::makeUnexpected(keychainError("certificate signing failed"));

    auto wrapped = OVKCertificate::makeWithX509(certificate.get());
    auto identity = OVKIdentity::makeWithCertificate(wrapped, key.get());
    if (!identity) return vorn::makeUnexpected(keychainError("identity assembly failed"));
    return identity;
}

std::shared_ptr<OVKCertificate> OVKKeychain::makeCertificateWithData(const vorn::Data& der) const {
    return OVKCertificate::makeWithData(der);
}

vorn::Expected<vorn::Data> OVKKeychain::addIdentity(const OVKIdentity& identity, const std::string& accessGroup) {
    auto key = identity.privateKeyData();
    if (key.empty()) return vorn::makeUnexpected(keychainError("private key not exportable"));
    return addItem(Kind::Identity, accessGroup, *identity.certificate(), key);
}

vorn::Expected<vorn::Data> OVKKeychain::addCertificate(const OVKCertificate& certificate, const std::string& accessGroup) {
    return addItem(Kind::Certificate, accessGroup, certificate, {});
}

vorn::Expected<vorn::Data> OVKKeychain::addItem(Kind kind, const std::string& accessGroup, const OVKCertificate& certificate,
                                                const vorn::Data& keyDER) {
    if (accessGroup.empty()) return vorn::makeUnexpected(OVKInvalidParameterError("accessGroup"));
    std::lock_guard lock(mutex_);
    {
        Statement existing(db_, "SELECT persistent_id FROM items WHERE kind = ?1 AND access_group = ?2 AND fingerprint = ?3");
        if (!existing) return vorn::makeUnexpected(sqliteError(db_, "prepare"));
        existing.bind(1, std::int64_t(kind));
        existing.bind(2, accessGroup);
        existing.bind(3, certificate.fingerprint());
        int rc = existing.step();
        if (rc == SQLITE_ROW) return existing.blob(0);
        if (rc != SQLITE_DONE) return vorn::makeUnexpected(sqliteError(db_, "lookup"));
    }
    vorn::Data persistentID(kPersistentIDLength);
    if (RAND_bytes(persistentID.data(), int(persistentID.size())) != 1)
        return vorn::makeUnexpected(keychainError("no random reference"));
    Statement insert(db_,
                     "INSERT INTO items (persistent_id, kind, access_group, fingerprint, certificate, private_key, created)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!insert) return vorn::makeUnexpected(sqliteError(db_, "prepare"));
    insert.bind(1, persistentID);
    insert.bind(2, std::int64_t(kind));
    insert.bind(3, accessGroup);
    insert.bind(4, certificate.fingerprint());
    insert.bind(5, certificate.dataRepresentation());
    if (keyDER.empty()) sqlite3_bind_null(insert.get(), 6);
    else insert.bind(6, keyDER);
    insert.bind(7, std::int64_t(vorn::Date::now().timeIntervalSince1970()));
    if (insert.step() != SQLITE_DONE) return vorn::makeUnexpected(sqliteError(db_, "insert"));
    log().info("Added %{public}s %{public}@ to access group %{public}@",
               kind == Kind::Identity ? "identity" : "certificate", certificate.description(), accessGroup);
    return persistentID;
}

std::optional<OVKKeychain::Row> OVKKeychain::row(const vorn::Data& persistentID) {
    if (persistentID.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT kind, certificate, private_key FROM items WHERE persistent_id = ?1");
    if (!select) return std::nullopt;
    select.bind(1, persistentID);
    if (select.step() != SQLITE_ROW) return std::nullopt;
    return Row{Kind(select.integer(0)), select.blob(1), select.blob(2)};
}

std::shared_ptr<OVKIdentity> OVKKeychain::identityWithPersistentID(const vorn::Data& persistentID) {
    auto item = row(persistentID);
    if (!item || item->kind != Kind::Identity) return nullptr;
    auto identity = OVKIdentity::makeWithData(item->certificate, item->key);
    std::fill(item->key.begin(), item->key.end(), 0);
    return identity;
}

std::shared_ptr<OVKCertificate> OVKKeychain::certificateWithPersistentID(const vorn::Data& persistentID) {
    auto item = row(persistentID);
    if (!item) return nullptr;
    std::fill(item->key.begin(), item->key.end(), 0);
    return OVKCertificate::makeWithData(item->certificate);
}

vorn::Expected<void> OVKKeychain::removeItemWithPersistentID(const vorn::Data& persistentID) {
    std::lock_guard lock(mutex_);
    Statement remove(db_, "DELETE FROM items WHERE persistent_id = ?1");
    if (!remove) return vorn::makeUnexpected(sqliteError(db_, "prepare"));
    remove.bind(1, persistentID);
    if (remove.step() != SQLITE_DONE) return vorn::makeUnexpected(sqliteError(db_, "delete"));
    if (sqlite3_changes(db_) == 0) return vorn::makeUnexpected(OVKErrorWithCodeAndUserInfo(OVKErrorCodeNotFound));
    return {};
}

std::vector<vorn::Data> OVKKeychain::persistentIDsInAccessGroup(const std::string& accessGroup) {
    std::lock_guard lock(mutex_);
    std::vector<vorn::Data> out;
    Statement select(db_, "SELECT persistent_id FROM items WHERE access_group = ?1 ORDER BY rowid");
    if (!select) return out;
    select.bind(1, accessGroup);
    while (select.step() == SQLITE_ROW) out.push_back(select.blob(0));
    return out;
}
