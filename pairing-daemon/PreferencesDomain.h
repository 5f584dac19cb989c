// One preferences domain as the store sees it: read, write and remove a key,
// and write the domain through to disk.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <optional>
#include <string>

class PreferencesDomain {
public:
    virtual ~PreferencesDomain() = default;
    virtual std::optional<vorn::Value> valueForKey(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, vorn::Value value) = 0;
    virtual void removeValue(const std::string& key) = 0;
    virtual std::optional<vorn::Error> synchronize() = 0;
    // Where the domain lives, so two domains can be told apart.
    virtual std::string location() const = 0;
};
