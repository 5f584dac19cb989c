#include "Foundation/KeyedArchiver.h"

#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListBorrowing.h"

#include <algorithm>
#include <type_traits>

namespace vorn {

namespace {

constexpr std::size_t kMaxObjectDepth = 64;

// Borrowed data point at values inside dictionaries: those must not move
// when frames and values are moved (nor be copied when frames_ grows).
static_assert(std::is_nothrow_move_constructible_v<Dictionary> && std::is_nothrow_move_constructible_v<Value>);

Error invalidValue(std::string reason) {
    return Error(kVornFoundationErrorDomain, kCoderInvalidValueError, Dictionary{{kDebugDescriptionErrorKey, std::move(reason)}});
}

// The archive's own keys are written around the top object as fields: no
// dictionary is built, nothing is copied.
Expected<Data> writeArchive(const Value& top, std::span<const detail::BorrowedData> borrowed) {
    static const Value archiver("VornKeyedArchiver");
    static const Value version(1);
    const PropertyList::Field fields[] = {{"$archiver", &archiver}, {"$top", &top}, {"$version", &version}};
    return borrowed.empty() ? PropertyList::encodeFields(fields) : detail::encodeFieldsBorrowing(fields, borrowed);
}

}  // namespace

Expected<Data> KeyedArchiver::finish(Value top) { return writeArchive(top, {}); }

Expected<Data> KeyedArchiver::archivedData(const Coding& root) {
    KeyedArchiver archiver;
    auto item = archiver.objectItem(root);
    if (!item) return makeUnexpected(*archiver.error_);
    if (archiver.borrowed_.empty()) return finish(std::move(*item));
    std::vector<detail::BorrowedData> borrowed;
    borrowed.reserve(archiver.borrowed_.size());
    for (const auto& b : archiver.borrowed_) borrowed.push_back({b.placeholder, b.bytes});
    std::sort(borrowed.begin(), borrowed.end(), [](const auto& a, const auto& b) {
        return std::less<const Value*>()(a.placeholder, b.placeholder);
    });
    return writeArchive(*item, borrowed);
}

Expected<Value> KeyedArchiver::archivedValue(const Coding& root) {
    KeyedArchiver archiver;
    auto item = archiver.objectItem(root);
    if (!item) return makeUnexpected(*archiver.error_);
    // A value owns its bytes.
    for (const auto& b : archiver.borrowed_) *b.placeholder = Value(Data(b.bytes.begin(), b.bytes.end()));
    Dictionary archive;
    archive.set("$archiver", Value("VornKeyedArchiver"));
    archive.set("$top", std::move(*item));
    archive.set("$version", Value(1));
    return Value(std::move(archive));
}

Expected<Data> KeyedArchiver::archivedDataWithValue(const Value& root) {
    if (const Dictionary* d = root.asDictionary(); d && d->contains("$class"))
        return makeUnexpected(invalidValue("a plain dictionary may not hold \"$class\""));
    return finish(root);
}

void KeyedArchiver::failWithError(Error error) {
    if (!error_) error_ = std::move(error);
}

void KeyedArchiver::put(std::string_view key, Value value) {
    if (error_ || frames_.empty()) return;
    if (key.empty() || key.front() == '$') {
        failWithError(invalidValue("reserved or empty key \"" + std::string(key) + "\""));
        return;
    }
    if (!borrowed_.empty()) {  // a key given again drops what it borrowed
        if (Value* old = frames_.back().find(key))
            std::erase_if(borrowed_, [old](const Borrowed& b) { return b.placeholder == old; });
    }
    frames_.back().set(std::string(key), std::move(value));
}

void KeyedArchiver::encodeData(std::string_view key, std::span<const std::uint8_t> bytes) {
    put(key, Value(Data()));
    if (bytes.empty() || error_ || frames_.empty()) return;
    if (Value* placeholder = frames_.back().find(key)) borrowed_.push_back({placeholder, bytes});
}

void KeyedArchiver::encodeValue(std::string_view key, Value value) {
    if (const Dictionary* d = value.asDictionary(); d && d->contains("$class")) {
        failWithError(invalidValue("a plain dictionary may not hold \"$class\" (key \"" + std::string(key) + "\")"));
        return;
    }
    put(key, std::move(value));
}

void KeyedArchiver::encodeObject(std::string_view key, const Coding* object) {
    if (!object) return;
    if (auto item = objectItem(*object)) put(key, std::move(*item));
}

std::optional<Value> KeyedArchiver::objectItem(const Coding& object) {
    if (error_) return std::nullopt;
    if (frames_.size() >= kMaxObjectDepth) {
        failWithError(invalidValue("objects nested too deep (a cycle?)"));
        return std::nullopt;
    }
    std::string name = object.className();
    if (name.empty() || name.front() == '$') {
        failWithError(invalidValue("bad class name \"" + name + "\""));
        return std::nullopt;
    }
    frames_.emplace_back().set("$class", std::move(name));
    object.encodeWithCoder(*this);
    Dictionary fields = std::move(frames_.back());
    frames_.pop_back();
    if (error_) return std::nullopt;
    return Value(std::move(fields));
}

}  // namespace vorn
