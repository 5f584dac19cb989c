#include "Foundation/UserDefaults.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {

namespace {

bool isValidDomain(std::string_view domain) { return VornRoot::isSafeName(domain, 255); }

std::mutex& standardMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<UserDefaults>& standardDefaults() {
    static std::shared_ptr<UserDefaults> defaults;
    return defaults;
}

// Holds an exclusive advisory lock on a file for its lifetime.
class FileLock {
public:
    explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace

UserDefaults::UserDefaults(std::string domain, std::string folder, mode_t mode)
    : domain_(std::move(domain)), folder_(std::move(folder)), path_(folder_ + "/" + domain_ + ".plist"), mode_(mode) {
    std::lock_guard lock(mutex_);
    loadLocked();
}

Expected<std::shared_ptr<UserDefaults>> UserDefaults::make(std::string domain, std::string folder, mode_t mode) {
    if (!isValidDomain(domain)) {
        Error e = posixError(EINVAL, domain);
        e.userInfo.set(kDebugDescriptionErrorKey, "not a valid defaults domain");
        return makeUnexpected(std::move(e));
    }
    return std::make_shared<UserDefaults>(std::move(domain), std::move(folder), mode);
}

std::string UserDefaults::systemPreferencesFolder() { return VornRoot::systemFolder() + "/Library/Preferences"; }

Expected<std::string> UserDefaults::userPreferencesFolder(std::string_view userName) {
    auto library = VornRoot::userLibraryFolder(userName);
    if (!library) return library;
    return *library + "/Preferences";
}

Expected<std::shared_ptr<UserDefaults>> UserDefaults::makeForSystem(std::string domain) {
    return make(std::move(domain), systemPreferencesFolder());
}

Expected<std::shared_ptr<UserDefaults>> UserDefaults::makeForUser(std::string domain, std::string_view userName) {
    auto folder = userPreferencesFolder(userName);
    if (!folder) return makeUnexpected(folder.error());
    return make(std::move(domain), *folder, 0600);
}

void UserDefaults::setStandardUserDefaults(std::shared_ptr<UserDefaults> defaults) {
    std::lock_guard lock(standardMutex());
    standardDefaults() = std::move(defaults);
}

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
    std::lock_guard lock(standardMutex());
    return standardDefaults();
}

void UserDefaults::loadLocked() {
    loadError_.reset();
    if (!fileExists(path_)) {
        stored_.clear();
        return;
    }
    auto value = readPropertyListFile(path_);
    if (value && value->asDictionary()) {
        stored_ = *value->asDictionary();
        return;
    }
    loadError_ = value ? PropertyList::corruptError("the defaults file does not hold a dictionary") : value.error();
    stored_.clear();
}

std::optional<Error> UserDefaults::loadError() const {
    std::lock_guard lock(mutex_);
    return loadError_;
}

Expected<void> UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (loadError_) return makeUnexpected(*loadError_);
    return {};
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults) registered_.set(key, value);
}

const Value* UserDefaults::lookup(std::string_view key) const {
    if (const Value* v = stored_.find(key)) return v;
    return registered_.find(key);
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* v = lookup(key);
    return v ? std::optional<Value>(*v) : std::nullopt;
}

template <class T, class Accessor>
std::optional<T> UserDefaults::typed(std::string_view key, Accessor accessor) const {
    std::lock_guard lock(mutex_);
    const Value* v = lookup(key);
    if (!v) return std::nullopt;
    if (auto p = (v->*accessor)()) return T(*p);
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const { return typed<std::string>(key, &Value::asString); }
std::optional<Data> UserDefaults::dataForKey(std::string_view key) const { return typed<Data>(key, static_cast<const Data* (Value::*)() const>(&Value::asData)); }
std::optional<Date> UserDefaults::dateForKey(std::string_view key) const { return typed<Date>(key, &Value::asDate); }
std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    return typed<Dictionary>(key, static_cast<const Dictionary* (Value::*)() const>(&Value::asDictionary));
}
std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const {
    return typed<Array>(key, static_cast<const Array* (Value::*)() const>(&Value::asArray));
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* v = lookup(key);
    return v && v->isNumber() ? v->integerValue() : 0;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* v = lookup(key);
    return v && v->isNumber() && v->boolValue();
}

double UserDefaults::doubleForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* v = lookup(key);
    return v && v->isNumber() ? v->doubleValue() : 0.0;
}

Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    Dictionary out = registered_;
    for (const auto& [key, value] : stored_) out.set(key, value);
    return out;
}

Expected<void> UserDefaults::setObject(Value value, std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto e = createDirectory(folder_); !e) return e;
    FileLock fileLock(folder_ + "/." + domain_ + ".plist.lock");
    if (!fileLock.locked()) return makeUnexpected(posixError(errno, path_));
    loadLocked();  // keep what other writers stored since we last read
    Dictionary next = stored_;
    if (value.isNull()) {
        if (!next.erase(key) && !loadError_) return {};
    } else {
        next.set(std::string(key), std::move(value));
    }
    // An unreadable file is kept aside, not silently replaced.
    if (loadError_) ::rename(path_.c_str(), (path_ + ".corrupt").c_str());
    if (auto e = writePropertyListFile(path_, Value(next), PropertyListFormat::Binary, mode_); !e) return e;
    stored_ = std::move(next);
    loadError_.reset();
    return {};
}

}  // namespace vorn
