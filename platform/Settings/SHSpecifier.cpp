#include "Settings/SHSpecifier.h"

std::shared_ptr<SHSpecifier> SHSpecifier::emptyGroupSpecifier() { return std::make_shared<SHSpecifier>("", SHGroupCell); }

std::shared_ptr<SHSpecifier> SHSpecifier::groupSpecifierWithName(const std::string& name) {
    return std::make_shared<SHSpecifier>(name, SHGroupCell);
}

std::shared_ptr<SHSpecifier> SHSpecifier::preferenceSpecifierNamed(const std::string& name, std::weak_ptr<void> target,
                                                                   Setter set, Getter get, const std::string& detail,
                                                                   int cell, std::nullptr_t) {
    auto s = std::make_shared<SHSpecifier>(name, cell);
    s->hasTarget_ = !target.expired();
    s->target_ = std::move(target);
    s->setter_ = std::move(set);
    s->getter_ = std::move(get);
    s->detail_ = detail;
    return s;
}

SHSpecifier::SHSpecifier(std::string name, int cellType) : name_(std::move(name)), cellType_(cellType) {}

std::optional<vorn::Value> SHSpecifier::performGetter() {
    if (!getter_) return std::nullopt;
    if (hasTarget_ && target_.expired()) return std::nullopt;
    auto keep = target_.lock();
    return getter_(*this);
}

void SHSpecifier::performSetter(const vorn::Value& value) {
    if (!setter_ || (hasTarget_ && target_.expired())) return;
    auto keep = target_.lock();
    setter_(value, *this);
}

bool SHSpecifier::performButtonAction() {
    if (!buttonAction_) return false;
    auto keep = shared_from_this();
    buttonAction_(*this);
    return true;
}

const vorn::Value* SHSpecifier::propertyForKey(const std::string& key) const {
    auto it = properties_.find(key);
    return it == properties_.end() ? nullptr : &it->second;
}

void SHSpecifier::setProperty(vorn::Value value, const std::string& key) { properties_[key] = std::move(value); }

void SHSpecifier::removePropertyForKey(const std::string& key) { properties_.erase(key); }

bool SHSpecifier::isEnabled() const {
    const vorn::Value* v = propertyForKey(SHEnabledKey);
    return !v || v->boolValue();
}

bool SHSpecifier::isRadioGroup() const {
    const vorn::Value* v = propertyForKey(SHIsRadioGroupKey);
    return v && v->boolValue();
}

static std::string stringProperty(const SHSpecifier& s, const std::string& key) {
    const vorn::Value* v = s.propertyForKey(key);
    return v && v->asString() ? *v->asString() : std::string();
}

std::string SHSpecifier::footerText() const { return stringProperty(*this, SHFooterTextGroupKey); }
std::string SHSpecifier::cellClass() const { return stringProperty(*this, SHCellClassKey); }
std::string SHSpecifier::headerCellClass() const { return stringProperty(*this, SHHeaderCellClassGroupKey); }
