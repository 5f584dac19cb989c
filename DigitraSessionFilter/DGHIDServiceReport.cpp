#include "DGHIDServiceReport.h"

#include <cstdio>

namespace digitra {

std::shared_ptr<DGHIDServiceReport> DGHIDServiceReport::reportWithType(std::uint32_t type, const std::string& key,
                                                                       vorn::Value value, const std::string& log) {
    if (key.empty() || log.empty() || value.isNull()) return nullptr;
    return std::make_shared<DGHIDServiceReport>(type, key, std::move(value), log);
}

DGHIDServiceReport::DGHIDServiceReport(std::uint32_t type, std::string key, vorn::Value value, std::string log)
    : type_(type), key_(std::move(key)), value_(std::move(value)), log_(std::move(log)) {}

std::string DGHIDServiceReport::typeDescription() const {
    std::lock_guard lock(mutex_);
    return typeDescription_;
}

void DGHIDServiceReport::setTypeDescription(const std::string& name) {
    std::lock_guard lock(mutex_);
    typeDescription_ = name;
}

std::string DGHIDServiceReport::debugText() const {
    std::string name = typeDescription();
    char text[256];
    const auto hash = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this));
    if (name.empty())
        std::snprintf(text, sizeof text, "type=%d, key=%s, hash=0x%lX", static_cast<int>(type_), key_.c_str(), hash);
    else
        std::snprintf(text, sizeof text, "type=%s, key=%s, hash=0x%lX", name.c_str(), key_.c_str(), hash);
    return text;
}

std::shared_ptr<DGHIDServiceReport> DGHIDServiceReport::copy() const {
    auto r = std::make_shared<DGHIDServiceReport>(type_, key_, value_, log_);
    r->setTypeDescription(typeDescription());
    return r;
}

bool DGHIDServiceReport::isEqualToReport(const DGHIDServiceReport& other) const {
    return this == &other || (type_ == other.type_ && key_ == other.key_ && value_ == other.value_);
}

}  // namespace digitra
