// Archives an object graph of Coding objects (or a plain value) as a binary
// property list. The archive format:
//
//   { "$archiver": "VornKeyedArchiver", "$version": 1, "$top": <item> }
//
//   <item>   a plain property-list value (string, integer, real, boolean, data,
//            date, array, dictionary), or
//            an object: { "$class": "<class name>", "<field key>": <item>, ... }, or
//            an array of objects, or a dictionary of objects keyed by string.
//
// Field keys beginning with '$' are reserved, and a plain dictionary may not
// hold a "$class" key; both make the archive fail. Equal graphs give equal bytes.
//
//   auto data = KeyedArchiver::archivedData(request);           // Expected<Data>
//   auto date = KeyedArchiver::archivedDataWithValue(Date::now());
//
// Inside encodeWithCoder, call the encode functions; nothing is written for an
// empty object pointer. failWithError() makes the whole archive fail.
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/Error.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <vector>

namespace vorn {

// VornFoundationErrorDomain codes of archiving.
inline constexpr std::int64_t kCoderReadCorruptError = 4864;
inline constexpr std::int64_t kCoderValueNotFoundError = 4865;
inline constexpr std::int64_t kCoderInvalidValueError = 4866;
// User-info key naming the class an unarchiver refused.
inline constexpr const char* kCoderClassNameErrorKey = "VornCoderClassName";

class KeyedArchiver {
public:
    static Expected<Data> archivedData(const Coding& root);
    static Expected<Data> archivedDataWithValue(const Value& root);
    // The dictionary archivedData(root) writes, as a value: for readers that
    // walk the archive's contents and need no bytes.
    static Expected<Value> archivedValue(const Coding& root);

    void encodeBool(std::string_view key, bool value) { put(key, Value(value)); }
    void encodeInteger(std::string_view key, std::int64_t value) { put(key, Value(value)); }
    void encodeDouble(std::string_view key, double value) { put(key, Value(value)); }
    void encodeString(std::string_view key, std::string value) { put(key, Value(std::move(value))); }
    void encodeData(std::string_view key, Data value) { put(key, Value(std::move(value))); }
    // Borrows the bytes instead of copying them (a screen frame of a const
    // object): they must stay as they are until archivedData returns. The
    // archive's bytes are those of encodeData with a copy.
    void encodeData(std::string_view key, std::span<const std::uint8_t> bytes);
    void encodeDate(std::string_view key, Date value) { put(key, Value(value)); }
    void encodeValue(std::string_view key, Value value);  // any plain value

    void encodeObject(std::string_view key, const Coding* object);
    template <class P> void encodeObject(std::string_view key, const std::shared_ptr<P>& object) { encodeObject(key, object.get()); }
    template <class P> void encodeObjects(std::string_view key, const std::vector<std::shared_ptr<P>>& objects);
    template <class P>
    void encodeObjectDictionary(std::string_view key, const std::map<std::string, std::shared_ptr<P>, std::less<>>& objects);
    template <class P> void encodeObjectDictionary(std::string_view key, const std::map<std::string, std::shared_ptr<P>>& objects);

    void failWithError(Error error);
    const std::optional<Error>& error() const { return error_; }

    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // What an archive holds while its objects encode: each object's fields
    // as they are given, kept per thread between archives.
    struct Records;

private:
    KeyedArchiver();
    void put(std::string_view key, Value value);
    // The objects of a list or of a dictionary keyed by name (empty pointers left out).
    void putObjects(std::string_view key, std::span<const Coding* const> objects);
    void putObjectDictionary(std::string_view key, std::span<const std::pair<std::string_view, const Coding*>> objects);
    // Encodes object; its index among the finished objects, or nothing after an error.
    std::optional<std::uint32_t> encodeRecord(const Coding& object);
    bool checkKey(std::string_view key);

    Records& records_;
    std::optional<Error> error_;
};

template <class P>
void KeyedArchiver::encodeObjects(std::string_view key, const std::vector<std::shared_ptr<P>>& objects) {
    std::vector<const Coding*> items;
    items.reserve(objects.size());
    for (const auto& object : objects)
        if (object) items.push_back(object.get());
    putObjects(key, items);
}

template <class P>
void KeyedArchiver::encodeObjectDictionary(std::string_view key,
                                           const std::map<std::string, std::shared_ptr<P>, std::less<>>& objects) {
    std::vector<std::pair<std::string_view, const Coding*>> items;
    items.reserve(objects.size());
    for (const auto& [name, object] : objects)
        if (object) items.emplace_back(name, object.get());
    putObjectDictionary(key, items);
}

template <class P>
void KeyedArchiver::encodeObjectDictionary(std::string_view key, const std::map<std::string, std::shared_ptr<P>>& objects) {
    std::vector<std::pair<std::string_view, const Coding*>> items;
    items.reserve(objects.size());
    for (const auto& [name, object] : objects)
        if (object) items.emplace_back(name, object.get());
    putObjectDictionary(key, items);
}

}  // namespace vorn
