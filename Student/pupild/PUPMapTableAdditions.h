// A map table kept in insertion order (session -> instructor user) and its
// enumeration with a stop flag.
//
//   PUPMapTable<std::shared_ptr<QNDTaskSession>, OVKUser> table;
//   pup_enumerateKeysAndObjectsUsingBlock(table, [](const auto& key, const auto& object, bool& stop) { ... });
#pragma once

#include <functional>
#include <utility>
#include <vector>

template <class Key, class Object> using PUPMapTable = std::vector<std::pair<Key, Object>>;

// No block: nothing happens. Stops right after a call that sets the stop flag.
template <class Key, class Object>
void pup_enumerateKeysAndObjectsUsingBlock(const PUPMapTable<Key, Object>& table,
                                           const std::function<void(const Key&, const Object&, bool& stop)>& block) {
    if (!block) return;
    for (const auto& [key, object] : table) {
        bool stop = false;
        block(key, object, stop);
        if (stop) return;
    }
}
