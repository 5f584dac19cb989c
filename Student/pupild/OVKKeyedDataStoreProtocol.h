// A keyed store of bytes (key string -> data), as the class framework defines
// it; the daemon's image store and resource cache adopt it.
//
//   if (auto stored = store->setData(bytes, key); !stored) log(stored.error());
//   auto bytes = store->dataForKey(key);     // Expected<optional<Data>>: none is a miss
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <optional>
#include <string>

class OVKKeyedDataStoreProtocol {
public:
    virtual ~OVKKeyedDataStoreProtocol() = default;
    // No data: the same as removeDataForKey.
    virtual vorn::Expected<void> setData(const std::optional<vorn::Data>& data, const std::string& key) = 0;
    virtual vorn::Expected<std::optional<vorn::Data>> dataForKey(const std::string& key) = 0;
    virtual vorn::Expected<void> removeDataForKey(const std::string& key) = 0;
    virtual vorn::Expected<void> removeAllData() = 0;
};
