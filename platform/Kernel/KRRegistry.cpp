#include "Kernel/KRRegistry.h"

#include "Foundation/Immortal.h"

#include <algorithm>

namespace vorn {

KRRegistryEntry::KRRegistryEntry(std::uint64_t registryID, std::string name, Dictionary properties)
    : registryID_(registryID), name_(std::move(name)), properties_(std::move(properties)) {}

std::shared_ptr<KRRegistryEntry> KRRegistryEntry::make(std::uint64_t registryID, std::string name,
                                                       Dictionary properties) {
    return std::make_shared<KRRegistryEntry>(registryID, std::move(name), std::move(properties));
}

Value KRRegistryEntry::propertyForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const Value* v = properties_.find(key);
    return v ? *v : Value();
}

Dictionary KRRegistryEntry::properties() const {
    std::lock_guard lock(mutex_);
    return properties_;
}

KRReturn KRRegistryEntry::setProperty(const Value& value, const std::string& key) {
    return write(Dictionary{{key, value}});
}

KRReturn KRRegistryEntry::setConnectionProperties(const Dictionary& properties) { return write(properties); }

KRReturn KRRegistryEntry::write(const Dictionary& properties) {
    {
        std::lock_guard lock(mutex_);
        if (writeResult_ != kKRReturnSuccess) return writeResult_;
        for (const auto& [key, value] : properties) properties_.set(key, value);
    }
    for (const auto& [key, value] : properties) KRRegistry::shared().recordWrite(registryID_, key, value);
    return kKRReturnSuccess;
}

void KRRegistryEntry::storeProperty(const std::string& key, Value value) {
    std::lock_guard lock(mutex_);
    properties_.set(key, std::move(value));
}

void KRRegistryEntry::setWriteResult(KRReturn result) {
    std::lock_guard lock(mutex_);
    writeResult_ = result;
}

KRReturn KRRegistryEntry::writeResult() const {
    std::lock_guard lock(mutex_);
    return writeResult_;
}

void KRRegistryEntry::setOpenResult(KRReturn result) {
    std::lock_guard lock(mutex_);
    openResult_ = result;
}

KRReturn KRRegistryEntry::openResult() const {
    std::lock_guard lock(mutex_);
    return openResult_;
}

KRRegistry& KRRegistry::shared() {
    static Immortal<KRRegistry> registry;
    return registry.value;
}

void KRRegistry::add(std::shared_ptr<KRRegistryEntry> entry) {
    if (!entry) return;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) { return e->registryID() == entry->registryID(); });
    entries_.push_back(std::move(entry));
}

void KRRegistry::remove(std::uint64_t registryID) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) { return e->registryID() == registryID; });
}

void KRRegistry::removeAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    matchingResult_ = kKRReturnSuccess;
}

std::shared_ptr<KRRegistryEntry> KRRegistry::entryForID(std::uint64_t registryID) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e->registryID() == registryID) return e;
    return nullptr;
}

bool KRRegistry::exists(std::uint64_t registryID) const { return entryForID(registryID) != nullptr; }

KRReturn KRRegistry::matchingName(const std::string& name, std::vector<std::shared_ptr<KRRegistryEntry>>& out) const {
    std::lock_guard lock(mutex_);
    out.clear();
    if (matchingResult_ != kKRReturnSuccess) return matchingResult_;
    for (const auto& e : entries_)
        if (e->name() == name) out.push_back(e);
    return kKRReturnSuccess;
}

void KRRegistry::setMatchingResult(KRReturn result) {
    std::lock_guard lock(mutex_);
    matchingResult_ = result;
}

void KRRegistry::setWriteObserver(WriteObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void KRRegistry::recordWrite(std::uint64_t registryID, const std::string& key, const Value& value) const {
    WriteObserver observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer) observer(registryID, key, value);
}

Expected<std::shared_ptr<KRConnection>> KRConnection::open(const std::shared_ptr<KRRegistryEntry>& entry,
                                                           std::uint32_t type) {
    if (!entry) return makeUnexpected(Error(kKRErrorDomain, kKRReturnNotFound));
    if (type != 0) return makeUnexpected(Error(kKRErrorDomain, kKRReturnUnsupported));
    if (KRReturn r = entry->openResult(); r != kKRReturnSuccess) return makeUnexpected(Error(kKRErrorDomain, r));
    return std::make_shared<KRConnection>(entry);
}

KRReturn KRConnection::setProperties(const Dictionary& properties) {
    if (!entry_) return kKRReturnNotFound;
    return entry_->setConnectionProperties(properties);
}

void KRConnection::close() { entry_.reset(); }

}  // namespace vorn
