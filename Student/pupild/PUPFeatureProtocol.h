// What a course feature answers: whether it is restricted, whether the
// student may change it, and its permission (bit 0 allowed, bit 1 ask the
// student first; only 0, 1 and 3 are produced).
#pragma once

#include "Foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>

class PUPFeatureProtocol {
public:
    virtual ~PUPFeatureProtocol() = default;
    virtual bool isRestricted() const = 0;
    virtual bool isModifiable() const = 0;
    // 0 and an error when the feature may not be used.
    virtual std::uint64_t permissionWithError(std::optional<vorn::Error>& error) const = 0;
    virtual const std::string& OVKFeature() const = 0;
    virtual std::uint64_t permission() const = 0;
    virtual void setPermission(std::uint64_t permission) = 0;
};
