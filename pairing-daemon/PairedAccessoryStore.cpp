#include "PairedAccessoryStore.h"

#include "Log/Log.h"

#include <algorithm>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.bluetooth", "BTZephrel");
    return logger;
}

bool isWellFormed(const vorn::Value& value) {
    const vorn::Dictionary* d = value.asDictionary();
    return d && d->string(kPairedAccessoryLocalIdentifierKey) && d->data(kPairedAccessoryRemoteIdentifierKey);
}

vorn::Array readList(const PreferencesDomain& domain) {
    vorn::Array list;
    auto value = domain.valueForKey(kPairedAccessoriesKey);
    if (!value || !value->asArray()) return list;
    for (const auto& item : *value->asArray()) {
        if (isWellFormed(item)) list.push_back(item);
    }
    return list;
}

}  // namespace

std::shared_ptr<PairedAccessoryStore> PairedAccessoryStore::make(std::shared_ptr<PreferencesDomain> container,
                                                                 std::shared_ptr<PreferencesDomain> legacy) {
    auto store = std::make_shared<PairedAccessoryStore>();
    store->container_ = std::move(container);
    store->legacy_ = std::move(legacy);
    return store;
}

PreferencesDomain* PairedAccessoryStore::scoped() const { return container_ ? container_.get() : legacy_.get(); }

vorn::Array PairedAccessoryStore::pairedAccessories() const {
    return scoped() ? readList(*scoped()) : vorn::Array{};
}

std::optional<vorn::Error> PairedAccessoryStore::setPairedAccessories(const vorn::Array& entries) {
    if (!scoped()) return vorn::Error(vorn::kVornFoundationErrorDomain, 4, {{vorn::kLocalizedDescriptionKey, "No preferences domain"}});
    PreferencesDomain& domain = *scoped();
    domain.setValue(kPairedAccessoriesKey, vorn::Value(entries));
    auto failure = domain.synchronize();
    if (failure) log().error("Failed to write paired accessories: %{public}@", *failure);
    return failure;
}

void PairedAccessoryStore::migrate() {
    if (migrated_) return;
    migrated_ = true;
    // Without a container both names lead to one domain: moving the list
    // would delete what was just written.
    if (!container_ || !legacy_ || container_->location() == legacy_->location()) return;
    vorn::Array old = readList(*legacy_);
    if (old.empty()) return;
    vorn::Array merged = readList(*container_);
    // Entries already in the container stay; the old ones join them once.
    for (const auto& item : old) {
        if (std::find(merged.begin(), merged.end(), item) == merged.end()) merged.push_back(item);
    }
    if (setPairedAccessories(merged)) return;  // keep the old list when the new one could not be written
    legacy_->removeValue(kPairedAccessoriesKey);
    if (auto failure = legacy_->synchronize()) log().error("Failed to remove migrated paired accessories: %{public}@", *failure);
}

vorn::Dictionary PairedAccessoryStore::entry(const vorn::UUID& localIdentifier, const vorn::Data& remoteIdentifier) {
    return vorn::Dictionary{{kPairedAccessoryLocalIdentifierKey, localIdentifier.uuidString()},
                            {kPairedAccessoryRemoteIdentifierKey, remoteIdentifier}};
}
