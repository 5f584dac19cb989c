// Preferences of one domain, kept as a binary property list <folder>/<domain>.plist,
// with registered defaults under them (registered values are never written).
//
//   auto defaults = UserDefaults::makeForSystem("com.quorvin.pupild");     // <root>/system/Library/Preferences
//   (*defaults)->registerDefaults({{"DisconnectedSessionTimeout", 10.0}});
//   double timeout = (*defaults)->doubleForKey("DisconnectedSessionTimeout");
//   (*defaults)->setObject(Value("ABC"), "DeviceIdentifier");             // written at once, atomically
//
// Typed getters treat a value of another type as absent; a missing number or
// flag reads 0 / NO. Every write re-reads the file under an advisory lock
// before changing it, so writers in other processes do not lose each other's
// keys; synchronize() picks up their changes for reading. A corrupt file reads
// as empty (loadError() says why) and is moved to <domain>.plist.corrupt by the
// next write. Thread-safe.
#pragma once

#include "Foundation/Error.h"

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

class UserDefaults {
public:
    // The domain names the file: letters, digits, '.', '_' and '-'.
    static Expected<std::shared_ptr<UserDefaults>> make(std::string domain, std::string folder, mode_t mode = 0644);
    static Expected<std::shared_ptr<UserDefaults>> makeForSystem(std::string domain);
    static Expected<std::shared_ptr<UserDefaults>> makeForUser(std::string domain, std::string_view userName);
    static std::string systemPreferencesFolder();                                  // <root>/system/Library/Preferences
    static Expected<std::string> userPreferencesFolder(std::string_view userName);  // <root>/users/<name>/Library/Preferences

    // The process's own domain, set once at start-up by the program.
    static void setStandardUserDefaults(std::shared_ptr<UserDefaults> defaults);
    static std::shared_ptr<UserDefaults> standardUserDefaults();  // nullptr until set

    const std::string& domain() const { return domain_; }
    const std::string& filePath() const { return path_; }
    // Why the file could not be read when last loaded (a corrupt file reads as empty).
    std::optional<Error> loadError() const;

    void registerDefaults(const Dictionary& defaults);

    std::optional<Value> objectForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;
    std::optional<Date> dateForKey(std::string_view key) const;
    // The stored values over the registered ones.
    Dictionary dictionaryRepresentation() const;

    Expected<void> setObject(Value value, std::string_view key);  // a null value removes the key
    Expected<void> setBool(bool value, std::string_view key) { return setObject(Value(value), key); }
    Expected<void> setInteger(std::int64_t value, std::string_view key) { return setObject(Value(value), key); }
    Expected<void> setDouble(double value, std::string_view key) { return setObject(Value(value), key); }
    Expected<void> removeObjectForKey(std::string_view key) { return setObject(Value(), key); }

    // Re-reads the file (another process may have written it).
    Expected<void> synchronize();

    UserDefaults(std::string domain, std::string folder, mode_t mode);  // use make()

private:
    const Value* lookup(std::string_view key) const;  // with mutex_ held
    void loadLocked();

    std::string domain_;
    std::string folder_;
    std::string path_;
    mode_t mode_;
    mutable std::mutex mutex_;
    Dictionary stored_;
    Dictionary registered_;
    std::optional<Error> loadError_;
};

}  // namespace vorn
