#include "Photos/PhotoLibrary.h"

#include "Foundation/CurrentUser.h"

#include "Photos/PhotosError.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace vorn {

namespace {

const Logger& log() {
    static const Logger logger("com.quorvin.photos", "Library");
    return logger;
}

std::atomic<bool> gAccessAssertions{false};
constexpr std::size_t kInFlightImagesKept = 32;

std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<PhotoLibrary>& sharedSlot() {
    static std::shared_ptr<PhotoLibrary> library;
    return library;
}

Error sqliteError(sqlite3* db, const std::string& what) {
    return photosError(PhotosErrorCode::StoreFailed, what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// One prepared statement, finalised on every path.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) { rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && stmt_; }
    sqlite3_stmt* get() { return stmt_; }
    bool bind(int index, const Value& value) {
        if (auto* i = value.asInteger()) return sqlite3_bind_int64(stmt_, index, *i) == SQLITE_OK;
        if (auto* r = value.asReal()) return sqlite3_bind_double(stmt_, index, *r) == SQLITE_OK;
        if (auto* s = value.asString())
            return sqlite3_bind_text(stmt_, index, s->data(), int(s->size()), SQLITE_TRANSIENT) == SQLITE_OK;
        if (auto* d = value.asData())
            return sqlite3_bind_blob(stmt_, index, d->data(), int(d->size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return sqlite3_bind_null(stmt_, index) == SQLITE_OK;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

std::string text(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

std::string PhotoLibrary::currentUserName() { return ::vorn::currentUserName(); }

std::shared_ptr<PhotoLibrary> PhotoLibrary::sharedPhotoLibrary() {
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (slot) return slot;
    std::string folder;
    if (auto library = VornRoot::userLibraryFolder(currentUserName())) folder = *library + "/Photos";
    auto opened = openAtFolder(folder);
    if (opened) {
        slot = *opened;
    } else {
        // Kept unavailable: fetches find nothing and saves fail with the reason.
        log().fault("Photo library at %{public}@ is unavailable: %{public}@", folder, opened.error().localizedDescription());
        slot = std::make_shared<PhotoLibrary>(folder);
        slot->openError_ = opened.error();
    }
    return slot;
}

void PhotoLibrary::resetSharedPhotoLibrary() {
    std::shared_ptr<PhotoLibrary> old;
    {
        std::lock_guard lock(sharedMutex());
        old = std::move(sharedSlot());
    }
    if (old) old->drain();
}

void PhotoLibrary::setMultithreadedAccessAssertionsEnabled(bool enabled) { gAccessAssertions = enabled; }
bool PhotoLibrary::multithreadedAccessAssertionsEnabled() { return gAccessAssertions; }

PhotoLibrary::PhotoLibrary(std::string folder)
    : folder_(std::move(folder)), queue_(DispatchQueue::makeSerial("com.quorvin.photos.library")) {}

PhotoLibrary::~PhotoLibrary() {
    if (db_) sqlite3_close(db_);
}

Expected<std::shared_ptr<PhotoLibrary>> PhotoLibrary::openAtFolder(const std::string& folder) {
    if (folder.empty()) return makeUnexpected(photosError(PhotosErrorCode::LibraryUnavailable, "No library folder"));
    auto library = std::make_shared<PhotoLibrary>(folder);
    if (auto ok = library->open(); !ok) return makeUnexpected(ok.error());
    return library;
}

Expected<void> PhotoLibrary::open() {
    for (const char* sub : {"", "/Originals", "/Thumbnails"})
        if (auto ok = createDirectory(folder_ + sub, 0700); !ok) return ok;
    std::string path = folder_ + "/Photos.sqlite";
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        Error e = sqliteError(db_, "Cannot open " + path);
        sqlite3_close(db_);
        db_ = nullptr;
        return makeUnexpected(e);
    }
    sqlite3_busy_timeout(db_, 2000);
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS assets (uuid TEXT PRIMARY KEY, creationDate REAL NOT NULL,"
        " savedAssetType INTEGER NOT NULL, pixelWidth INTEGER NOT NULL, pixelHeight INTEGER NOT NULL,"
        " orientation INTEGER NOT NULL, fileName TEXT NOT NULL, metadata BLOB);"
        "CREATE INDEX IF NOT EXISTS assets_type ON assets(savedAssetType, creationDate);"
        "CREATE TABLE IF NOT EXISTS album_assets (album TEXT NOT NULL, uuid TEXT NOT NULL, PRIMARY KEY(album, uuid));";
    char* message = nullptr;
    if (sqlite3_exec(db_, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : "unknown";
        sqlite3_free(message);
        sqlite3_close(db_);
        db_ = nullptr;
        return makeUnexpected(photosError(PhotosErrorCode::LibraryUnavailable, "Cannot set up " + path + ": " + why));
    }
    return {};
}

Expected<FetchResult> PhotoLibrary::fetchAssets(const FetchOptions& options) {
    if (!db_) return makeUnexpected(openError_.value_or(photosError(PhotosErrorCode::LibraryUnavailable, "No library")));
    std::string sql = "SELECT uuid, creationDate, savedAssetType, pixelWidth, pixelHeight, orientation, fileName FROM assets";
    if (options.predicate) sql += " WHERE " + options.predicate->sqlCondition();
    sql += options.newestFirst ? " ORDER BY creationDate DESC, rowid DESC" : " ORDER BY creationDate ASC, rowid ASC";
    std::vector<std::shared_ptr<const PhotoAsset>> assets;
    {
        std::lock_guard lock(dbMutex_);
        Statement statement(db_, sql);
        if (!statement.ok()) return makeUnexpected(sqliteError(db_, "Cannot fetch"));
        if (options.predicate) {
            int index = 1;
            for (const auto& value : options.predicate->bindings())
                if (!statement.bind(index++, value)) return makeUnexpected(sqliteError(db_, "Cannot bind"));
        }
        int rc;
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
            auto* s = statement.get();
            PhotoAsset::Fields f{text(s, 0),
                                 Date(sqlite3_column_double(s, 1)),
                                 sqlite3_column_int64(s, 2),
                                 sqlite3_column_int(s, 3),
                                 sqlite3_column_int(s, 4),
                                 sqlite3_column_int(s, 5),
                                 text(s, 6)};
            std::shared_ptr<PixelBuffer> image;
            {
                std::lock_guard inFlightLock(inFlightMutex_);
                for (auto& [uuid, buffer] : inFlight_)
                    if (uuid == f.uuid) image = buffer;
            }
            assets.push_back(std::make_shared<PhotoAsset>(std::move(f), std::move(image)));
        }
        if (rc != SQLITE_DONE) return makeUnexpected(sqliteError(db_, "Fetch failed"));
    }
    return FetchResult(std::move(assets), options);
}

std::shared_ptr<const PhotoAsset> PhotoLibrary::assetWithUUID(const std::string& uuid) {
    auto predicate = Predicate::make("uuid = %@", {Value(uuid)});
    auto result = fetchAssets({*predicate});
    if (!result || result->count() == 0) return nullptr;
    return result->objectAtIndex(0);
}

std::size_t PhotoLibrary::albumCountContainingAssets(const std::vector<std::string>& uuids) {
    if (!db_ || uuids.empty()) return 0;
    std::string sql = "SELECT COUNT(DISTINCT album) FROM album_assets WHERE uuid IN (";
    for (std::size_t i = 0; i < uuids.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    std::lock_guard lock(dbMutex_);
    Statement statement(db_, sql);
    if (!statement.ok()) return 0;
    for (std::size_t i = 0; i < uuids.size(); ++i) statement.bind(int(i + 1), Value(uuids[i]));
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return 0;
    return static_cast<std::size_t>(sqlite3_column_int64(statement.get(), 0));
}

std::string PhotoLibrary::originalPath(const PhotoAsset& asset) const { return folder_ + "/Originals/" + asset.fileName(); }
std::string PhotoLibrary::thumbnailPath(const PhotoAsset& asset) const {
    return folder_ + "/Thumbnails/" + asset.fileName();
}

void PhotoLibrary::registerChangeObserver(std::weak_ptr<PhotoLibraryChangeObserver> observer) {
    std::lock_guard lock(observersMutex_);
    observers_.push_back(std::move(observer));
}

void PhotoLibrary::unregisterChangeObserver(const PhotoLibraryChangeObserver* observer) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [&](const std::weak_ptr<PhotoLibraryChangeObserver>& w) {
        auto o = w.lock();
        return !o || o.get() == observer;
    });
}

void PhotoLibrary::performChanges(ChangeBlock changes, ChangeCompletion completion) {
    queue_->async([weak = weak_from_this(), changes = std::move(changes), completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        PhotoLibraryChangeRequest request;
        if (changes) changes(request);
        std::set<std::string> removed, changed;
        auto inserted = self->apply(request, removed, changed);
        if (!inserted) {
            log().error("Photo library change failed: %{public}@", inserted.error().localizedDescription());
            if (completion) completion(false, inserted.error());
            return;
        }
        if (completion) completion(true, std::nullopt);
        if (!inserted->empty() || !removed.empty() || !changed.empty())
            self->post(std::move(*inserted), std::move(removed), std::move(changed));
    });
}

Expected<std::set<std::string>> PhotoLibrary::apply(PhotoLibraryChangeRequest& request, std::set<std::string>& removed,
                                                    std::set<std::string>&) {
    if (!db_) return makeUnexpected(openError_.value_or(photosError(PhotosErrorCode::LibraryUnavailable, "No library")));
    std::set<std::string> inserted;
    std::vector<std::string> written;  // files to take back if the transaction fails
    auto undoFiles = [&] {
        for (auto& path : written) (void)removeItem(path);
    };
    for (auto& record : request.creations) {
        if (!VornRoot::isSafeName(record.uuid, 64)) return makeUnexpected(photosError(PhotosErrorCode::StoreFailed, "Bad uuid"));
        std::string name = record.uuid + ".jpg";
        for (auto [sub, bytes] : {std::pair{"/Originals/", &record.jpeg}, std::pair{"/Thumbnails/", &record.thumbnailJPEG}}) {
            if (bytes->empty()) continue;
            std::string path = folder_ + sub + name;
            if (auto ok = writeFileAtomically(path, *bytes, 0600); !ok) {
                undoFiles();
                return makeUnexpected(ok.error());
            }
            written.push_back(path);
        }
    }
    std::vector<std::string> deletedFiles;
    {
        std::lock_guard lock(dbMutex_);
        auto fail = [&](const char* what) {
            Error e = sqliteError(db_, what);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            undoFiles();
            return makeUnexpected(e);
        };
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("Cannot begin");
        for (auto& record : request.creations) {
            Statement insert(db_, "INSERT INTO assets (uuid, creationDate, savedAssetType, pixelWidth, pixelHeight,"
                                  " orientation, fileName, metadata) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            if (!insert.ok()) return fail("Cannot insert");
            Value values[] = {Value(record.uuid),
                              Value(record.creationDate.timeIntervalSinceReferenceDate()),
                              Value(record.savedAssetType),
                              Value(std::int64_t(record.pixelWidth)),
                              Value(std::int64_t(record.pixelHeight)),
                              Value(std::int64_t(record.orientation)),
                              Value(record.uuid + ".jpg"),
                              Value(record.metadata)};
            for (int i = 0; i < 8; ++i) insert.bind(i + 1, values[i]);
            if (sqlite3_step(insert.get()) != SQLITE_DONE) return fail("Cannot insert");
            inserted.insert(record.uuid);
        }
        for (auto& uuid : request.deletions) {
            Statement find(db_, "SELECT fileName FROM assets WHERE uuid = ?");
            find.bind(1, Value(uuid));
            if (!find.ok() || sqlite3_step(find.get()) != SQLITE_ROW) continue;  // already gone
            std::string name = text(find.get(), 0);
            for (const char* sql : {"DELETE FROM assets WHERE uuid = ?", "DELETE FROM album_assets WHERE uuid = ?"}) {
                Statement remove(db_, sql);
                remove.bind(1, Value(uuid));
                if (!remove.ok() || sqlite3_step(remove.get()) != SQLITE_DONE) return fail("Cannot delete");
            }
            removed.insert(uuid);
            if (VornRoot::isSafeName(name, 255)) {
                deletedFiles.push_back(folder_ + "/Originals/" + name);
                deletedFiles.push_back(folder_ + "/Thumbnails/" + name);
            }
        }
        for (auto& [album, uuids] : request.albumAdditions)
            for (auto& uuid : uuids) {
                Statement add(db_, "INSERT OR IGNORE INTO album_assets (album, uuid) VALUES (?, ?)");
                add.bind(1, Value(album));
                add.bind(2, Value(uuid));
                if (!add.ok() || sqlite3_step(add.get()) != SQLITE_DONE) return fail("Cannot add to album");
            }
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("Cannot commit");
    }
    for (auto& path : deletedFiles) (void)removeItem(path);
    std::lock_guard lock(inFlightMutex_);
    for (auto& record : request.creations)
        if (record.inFlightImage) inFlight_.emplace_back(record.uuid, record.inFlightImage);
    std::erase_if(inFlight_, [&](auto& entry) { return removed.contains(entry.first); });
    if (inFlight_.size() > kInFlightImagesKept)
        inFlight_.erase(inFlight_.begin(), inFlight_.begin() + std::ptrdiff_t(inFlight_.size() - kInFlightImagesKept));
    return inserted;
}

void PhotoLibrary::post(std::set<std::string> inserted, std::set<std::string> removed, std::set<std::string> changed) {
    std::vector<std::shared_ptr<PhotoLibraryChangeObserver>> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (auto& weak : observers_)
            if (auto o = weak.lock()) observers.push_back(std::move(o));
    }
    PhotoLibraryChange change(weak_from_this(), std::move(inserted), std::move(removed), std::move(changed));
    for (auto& observer : observers) observer->photoLibraryDidChange(change);
}

}  // namespace vorn
