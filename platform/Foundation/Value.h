// Property-list values: null, bool, integer, real, string, data, date, array and
// dictionary. Values are plain copies; what crosses processes or files is a Value.
//
//   Dictionary d;
//   d.set("Name", "Room 4");
//   std::int64_t n = d.integer("Count");      // missing or not a number reads 0
//   if (auto name = d.string("Name")) ...     // a wrong type counts as absent
#pragma once

#include "Foundation/Date.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vorn {

class Value;
class Dictionary;
using Array = std::vector<Value>;
using Data = std::vector<std::uint8_t>;

enum class ValueType { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary };
const char* toString(ValueType type);

// A string-keyed map of values with typed, forgiving getters.
class Dictionary {
public:
    using Map = std::map<std::string, Value, std::less<>>;
    using const_iterator = Map::const_iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<const std::string, Value>> items);

    bool contains(std::string_view key) const;
    const Value* find(std::string_view key) const;  // nullptr when missing
    Value* find(std::string_view key);
    void set(std::string key, Value value);
    // set() for keys that mostly arrive in ascending order (decoders of sorted
    // files): one comparison per key instead of a search; any order is correct.
    void setAppending(std::string key, Value value);
    bool erase(std::string_view key);
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::vector<std::string> keys() const;

    // Typed getters: a missing key or a value of another type reads as absent.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;  // integers and reals coerce (non-zero is true)
    std::optional<std::int64_t> number(std::string_view key) const;  // integer, or real truncated, or bool
    std::optional<double> real(std::string_view key) const;          // real or integer
    std::optional<vorn::Data> data(std::string_view key) const;
    std::optional<vorn::Date> date(std::string_view key) const;
    const Array* array(std::string_view key) const;
    const Dictionary* dictionary(std::string_view key) const;

    // The platform's reading of a missing number or flag: 0 and NO.
    std::int64_t integer(std::string_view key) const { return number(key).value_or(0); }
    bool boolValue(std::string_view key) const { return boolean(key).value_or(false); }

    friend bool operator==(const Dictionary&, const Dictionary&);

private:
    Map items_;
};

class Value {
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, vorn::Data, vorn::Date,
                                 vorn::Array, vorn::Dictionary>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : storage_(b) {}
    Value(int i) : storage_(std::int64_t{i}) {}
    Value(unsigned i) : storage_(std::int64_t{i}) {}
    Value(long i) : storage_(std::int64_t{i}) {}
    Value(long long i) : storage_(std::int64_t{i}) {}
    Value(unsigned long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : storage_(static_cast<std::int64_t>(i)) {}
    Value(double d) : storage_(d) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(std::string_view s) : storage_(std::string(s)) {}
    Value(vorn::Data d) : storage_(std::move(d)) {}
    Value(vorn::Date d) : storage_(d) {}
    Value(vorn::Array a) : storage_(std::move(a)) {}
    Value(vorn::Dictionary d) : storage_(std::move(d)) {}

    ValueType type() const { return static_cast<ValueType>(storage_.index()); }
    bool isNull() const { return type() == ValueType::Null; }
    bool isBool() const { return type() == ValueType::Boolean; }
    bool isInteger() const { return type() == ValueType::Integer; }
    bool isReal() const { return type() == ValueType::Real; }
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isString() const { return type() == ValueType::String; }
    bool isData() const { return type() == ValueType::Data; }
    bool isDate() const { return type() == ValueType::Date; }
    bool isArray() const { return type() == ValueType::Array; }
    bool isDictionary() const { return type() == ValueType::Dictionary; }

    // Exact accessors: nullptr when the value is of another type.
    const bool* asBool() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const vorn::Data* asData() const { return std::get_if<vorn::Data>(&storage_); }
    const vorn::Date* asDate() const { return std::get_if<vorn::Date>(&storage_); }
    const vorn::Array* asArray() const { return std::get_if<vorn::Array>(&storage_); }
    const vorn::Dictionary* asDictionary() const { return std::get_if<vorn::Dictionary>(&storage_); }
    vorn::Data* asData() { return std::get_if<vorn::Data>(&storage_); }
    vorn::Array* asArray() { return std::get_if<vorn::Array>(&storage_); }
    vorn::Dictionary* asDictionary() { return std::get_if<vorn::Dictionary>(&storage_); }

    // Coercions the platform's number objects allow; a non-number reads 0 / false.
    std::int64_t integerValue() const;
    double doubleValue() const;
    bool boolValue() const;

    // A readable, deterministic rendering (dictionaries sorted by key), as the
    // platform's description of a collection: used by "%@" in log lines.
    std::string description() const;

    const Storage& storage() const { return storage_; }
    friend bool operator==(const Value& a, const Value& b) { return a.storage_ == b.storage_; }

private:
    Storage storage_;
};

}  // namespace vorn
