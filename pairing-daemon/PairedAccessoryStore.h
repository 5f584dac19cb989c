// The list of accessories this daemon paired, by the Bluetooth peripheral
// each was paired with, kept under "PairedAccessories" in the daemon's
// preferences inside the Bluetooth system group container.
//
//   auto store = PairedAccessoryStore::make(containerDomain, legacyDomain);
//   store->migrate();                       // once per process
//   vorn::Array entries = store->pairedAccessories();
//   entries.push_back(PairedAccessoryStore::entry(peripheralUUID, accessoryID));
//   store->setPairedAccessories(entries);
//
// The container domain is none when the container was not found; the store
// then uses the domain outside the container. Main thread only.
#pragma once

#include "PreferencesDomain.h"

#include "Foundation/UUID.h"

#include <memory>

inline constexpr const char* kPairedAccessoriesKey = "PairedAccessories";
inline constexpr const char* kPairedAccessoryLocalIdentifierKey = "PairedAccessoryLocalIdentifier";
inline constexpr const char* kPairedAccessoryRemoteIdentifierKey = "PairedAccessoryRemoteIdentifier";

class PairedAccessoryStore {
public:
    // container: the domain inside the system group container (none when not found);
    // legacy: the daemon's domain outside any container.
    static std::shared_ptr<PairedAccessoryStore> make(std::shared_ptr<PreferencesDomain> container,
                                                      std::shared_ptr<PreferencesDomain> legacy);

    // A missing key, or a value that is not an array, reads as no entries;
    // entries that are not well-formed dictionaries are skipped.
    vorn::Array pairedAccessories() const;
    std::optional<vorn::Error> setPairedAccessories(const vorn::Array& entries);

    // Moves a non-empty list from outside the container into it, once.
    void migrate();

    static vorn::Dictionary entry(const vorn::UUID& localIdentifier, const vorn::Data& remoteIdentifier);

private:
    PreferencesDomain* scoped() const;

    std::shared_ptr<PreferencesDomain> container_;
    std::shared_ptr<PreferencesDomain> legacy_;
    bool migrated_ = false;
};
