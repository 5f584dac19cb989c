// The kernel service registry, simulated: entries by registry id with a name
// and properties, name matching, existence, property writes that answer a
// return code, and connections to a service. Every write is recorded for the
// host that watches (hidhost prints them).
//
//   auto entry = KRRegistryEntry::make(0x100000B11, "LumbrelService");
//   KRRegistry::shared().add(entry);
//   auto found = KRRegistry::shared().entryForID(0x100000B11);
//   KRReturn r = found->setProperty(Value(Data{1, 2}), "LumbrelMessage");
//   auto matches = KRRegistry::shared().matchingName("QuorvinDigitraTimestampSync");
//   auto connection = KRConnection::open(matches.front(), 0);
//   (*connection)->setProperties(Dictionary{{"Timestamp Sync Period", Value(1000)}});
//
// Entries are shared objects: a holder keeps one alive after it left the
// registry (a vanished service), but the registry no longer finds it.
// Thread-safe.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

using KRReturn = std::int32_t;
inline constexpr KRReturn kKRReturnSuccess = 0;
inline constexpr KRReturn kKRReturnError = static_cast<KRReturn>(0xE00002BCu);
inline constexpr KRReturn kKRReturnNotFound = static_cast<KRReturn>(0xE00002F0u);
inline constexpr KRReturn kKRReturnUnsupported = static_cast<KRReturn>(0xE00002C7u);
inline constexpr KRReturn kKRReturnNotPermitted = static_cast<KRReturn>(0xE00002E2u);
inline constexpr const char* kKRErrorDomain = "com.quorvin.kernel.registry";

class KRRegistryEntry : public std::enable_shared_from_this<KRRegistryEntry> {
public:
    KRRegistryEntry(std::uint64_t registryID, std::string name, Dictionary properties = {});
    virtual ~KRRegistryEntry() = default;
    static std::shared_ptr<KRRegistryEntry> make(std::uint64_t registryID, std::string name,
                                                 Dictionary properties = {});

    std::uint64_t registryID() const { return registryID_; }
    const std::string& name() const { return name_; }

    Value propertyForKey(const std::string& key) const;  // null Value when absent
    Dictionary properties() const;
    virtual KRReturn setProperty(const Value& value, const std::string& key);
    // Properties written through a connection (a dictionary at once).
    virtual KRReturn setConnectionProperties(const Dictionary& properties);

    // The code that the next writes answer (tests, hosts simulating a failing
    // device); kKRReturnSuccess by default.
    void setWriteResult(KRReturn result);
    // The code that opening a connection answers.
    void setOpenResult(KRReturn result);
    KRReturn openResult() const;

protected:
    // Stores without recording (drivers keeping their own counters).
    void storeProperty(const std::string& key, Value value);
    KRReturn writeResult() const;

private:
    KRReturn write(const Dictionary& properties);  // stores and records, or answers the set result

    std::uint64_t registryID_;
    std::string name_;
    mutable std::mutex mutex_;
    Dictionary properties_;
    KRReturn writeResult_ = kKRReturnSuccess;
    KRReturn openResult_ = kKRReturnSuccess;
};

class KRRegistry {
public:
    static KRRegistry& shared();

    void add(std::shared_ptr<KRRegistryEntry> entry);
    // The service is gone from the registry (unplugged, or a zombie left behind).
    void remove(std::uint64_t registryID);
    void removeAll();
    std::shared_ptr<KRRegistryEntry> entryForID(std::uint64_t registryID) const;
    bool exists(std::uint64_t registryID) const;
    // Entries whose name equals `name`, in the order they were added; the
    // code is what the kernel answers (kKRReturnSuccess, or the one set below).
    KRReturn matchingName(const std::string& name, std::vector<std::shared_ptr<KRRegistryEntry>>& out) const;
    void setMatchingResult(KRReturn result);

    // Sees every write that an entry took: (registry id, key, value).
    using WriteObserver = std::function<void(std::uint64_t registryID, const std::string& key, const Value& value)>;
    void setWriteObserver(WriteObserver observer);
    void recordWrite(std::uint64_t registryID, const std::string& key, const Value& value) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<KRRegistryEntry>> entries_;
    KRReturn matchingResult_ = kKRReturnSuccess;
    WriteObserver observer_;
};

// A connection to a registered service, opened for the own task.
class KRConnection {
public:
    static Expected<std::shared_ptr<KRConnection>> open(const std::shared_ptr<KRRegistryEntry>& entry,
                                                        std::uint32_t type);
    KRReturn setProperties(const Dictionary& properties);
    void close();

    explicit KRConnection(std::shared_ptr<KRRegistryEntry> entry) : entry_(std::move(entry)) {}

private:
    std::shared_ptr<KRRegistryEntry> entry_;
};

}  // namespace vorn
