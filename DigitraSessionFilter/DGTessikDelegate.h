// What every statistics container answers: its name, prefix and base key
// ("<prefix>.<name>"), and its report dictionaries for the aggregate counters.
#pragma once

#include "Foundation/Value.h"

#include <string>

namespace digitra {

inline constexpr const char* kDGStatsPrefix = "com.quorvin.DigitraSupport";

class DGTessikDelegate {
public:
    virtual ~DGTessikDelegate() = default;
    DGTessikDelegate& name(std::string n) {
        name_ = std::move(n);
        return *this;
    }
    DGTessikDelegate& prefix(std::string p) {
        prefix_ = std::move(p);
        return *this;
    }
    const std::string& name() const { return name_; }
    const std::string& prefix() const { return prefix_; }
    std::string baseKey() const { return prefix_ + "." + name_; }
    virtual vorn::Dictionary data() const = 0;
    virtual vorn::Dictionary prettyData() const = 0;

private:
    std::string name_;
    std::string prefix_ = kDGStatsPrefix;
};

}  // namespace digitra
