// A named scalar counter.
#pragma once

#include "DGTessikDelegate.h"

#include <cstdint>
#include <memory>

namespace digitra {

class DGScalar : public DGTessikDelegate {
public:
    static std::shared_ptr<DGScalar> scalar() { return std::make_shared<DGScalar>(); }
    void add(std::int64_t v) { value_ += v; }
    void set(std::int64_t v) { value_ = v; }
    void clear() { value_ = 0; }
    std::int64_t value() const { return value_; }
    const std::string& unit() const { return unit_; }
    void setUnit(std::string unit) { unit_ = std::move(unit); }
    vorn::Dictionary data() const override;
    vorn::Dictionary prettyData() const override;

private:
    std::int64_t value_ = 0;
    std::string unit_;
};

}  // namespace digitra
