#include "Foundation/Value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorn {

const char* toString(ValueType type) {
    switch (type) {
    case ValueType::Null: return "null";
    case ValueType::Boolean: return "boolean";
    case ValueType::Integer: return "integer";
    case ValueType::Real: return "real";
    case ValueType::String: return "string";
    case ValueType::Data: return "data";
    case ValueType::Date: return "date";
    case ValueType::Array: return "array";
    case ValueType::Dictionary: return "dictionary";
    }
    return "unknown";
}

Dictionary::Dictionary(std::initializer_list<std::pair<const std::string, Value>> items) : items_(items) {}

bool Dictionary::contains(std::string_view key) const { return items_.find(key) != items_.end(); }

const Value* Dictionary::find(std::string_view key) const {
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : &it->second;
}

Value* Dictionary::find(std::string_view key) {
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : &it->second;
}

void Dictionary::set(std::string key, Value value) { items_.insert_or_assign(std::move(key), std::move(value)); }

void Dictionary::setAppending(std::string key, Value value) {
    if (items_.empty() || items_.rbegin()->first < key)
        items_.emplace_hint(items_.end(), std::move(key), std::move(value));
    else
        items_.insert_or_assign(std::move(key), std::move(value));
}

bool Dictionary::erase(std::string_view key) {
    auto it = items_.find(key);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const auto& [k, v] : items_) out.push_back(k);
    return out;
}

std::optional<std::string> Dictionary::string(std::string_view key) const {
    const Value* v = find(key);
    if (!v || !v->asString()) return std::nullopt;
    return *v->asString();
}

std::optional<bool> Dictionary::boolean(std::string_view key) const {
    const Value* v = find(key);
    if (!v || !v->isNumber()) return std::nullopt;
    return v->boolValue();
}

std::optional<std::int64_t> Dictionary::number(std::string_view key) const {
    const Value* v = find(key);
    if (!v || !v->isNumber()) return std::nullopt;
    return v->integerValue();
}

std::optional<double> Dictionary::real(std::string_view key) const {
    const Value* v = find(key);
    if (!v || !v->isNumber()) return std::nullopt;
    return v->doubleValue();
}

std::optional<vorn::Data> Dictionary::data(std::string_view key) const {
    const Value* v = find(key);
    if (!v || !v->asData()) return std::nullopt;
    return *v->asData();
}

std::optional<vorn::Date> Dictionary::date(std::string_view key) const {
    const Value* v = find(key);
    if (!v || !v->asDate()) return std::nullopt;
    return *v->asDate();
}

const Array* Dictionary::array(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asArray() : nullptr;
}

const Dictionary* Dictionary::dictionary(std::string_view key) const {
    const Value* v = find(key);
    return v ? v->asDictionary() : nullptr;
}

bool operator==(const Dictionary& a, const Dictionary& b) { return a.items_ == b.items_; }

std::int64_t Value::integerValue() const {
    if (auto* i = asInteger()) return *i;
    if (auto* b = asBool()) return *b ? 1 : 0;
    if (auto* d = asReal()) {
        // Saturate rather than invoke undefined behaviour on NaN or out-of-range reals.
        if (std::isnan(*d)) return 0;
        if (*d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
        if (*d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*d);
    }
    return 0;
}

double Value::doubleValue() const {
    if (auto* d = asReal()) return *d;
    if (auto* i = asInteger()) return static_cast<double>(*i);
    if (auto* b = asBool()) return *b ? 1.0 : 0.0;
    return 0.0;
}

bool Value::boolValue() const {
    if (auto* b = asBool()) return *b;
    if (auto* i = asInteger()) return *i != 0;
    if (auto* d = asReal()) return *d != 0.0;
    return false;
}

namespace {

void quoteInto(std::string& out, const std::string& s) {
    bool plain = !s.empty();
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '/')) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
}

void describeInto(std::string& out, const Value& v, int indent) {
    std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
    switch (v.type()) {
    case ValueType::Null: out += "<null>"; break;
    case ValueType::Boolean: out += *v.asBool() ? "1" : "0"; break;
    case ValueType::Integer: out += std::to_string(*v.asInteger()); break;
    case ValueType::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", *v.asReal());
        out += buf;
        break;
    }
    case ValueType::String: quoteInto(out, *v.asString()); break;
    case ValueType::Data: {
        static const char* hex = "0123456789abcdef";
        out += '{';
        out += "length = " + std::to_string(v.asData()->size()) + ", bytes = 0x";
        std::size_t n = 0;
        for (std::uint8_t b : *v.asData()) {
            if (n++ == 32) {
                out += "...";
                break;
            }
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        out += '}';
        break;
    }
    case ValueType::Date: out += v.asDate()->description(); break;
    case ValueType::Array: {
        out += "(\n";
        const Array& a = *v.asArray();
        for (std::size_t i = 0; i < a.size(); ++i) {
            out += pad + "    ";
            describeInto(out, a[i], indent + 1);
            if (i + 1 < a.size()) out += ',';
            out += '\n';
        }
        out += pad + ")";
        break;
    }
    case ValueType::Dictionary: {
        out += "{\n";
        for (const auto& [k, item] : *v.asDictionary()) {
            out += pad + "    ";
            quoteInto(out, k);
            out += " = ";
            describeInto(out, item, indent + 1);
            out += ";\n";
        }
        out += pad + "}";
        break;
    }
    }
}

}  // namespace

std::string Value::description() const {
    std::string out;
    describeInto(out, *this, 0);
    return out;
}

}  // namespace vorn
