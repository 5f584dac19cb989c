#include "Foundation/KeyedArchiver.h"

#include "Foundation/PropertyList.h"

namespace vorn {

namespace {

constexpr std::size_t kMaxObjectDepth = 64;

Error invalidValue(std::string reason) {
    return Error(kVornFoundationErrorDomain, kCoderInvalidValueError, Dictionary{{kDebugDescriptionErrorKey, std::move(reason)}});
}

}  // namespace

Expected<Data> KeyedArchiver::finish(Value top) {
    // The archive's own keys are written around the top object as fields: no
    // dictionary is built, nothing is copied.
    static const Value archiver("VornKeyedArchiver");
    static const Value version(1);
    const PropertyList::Field fields[] = {{"$archiver", &archiver}, {"$top", &top}, {"$version", &version}};
    return PropertyList::encodeFields(fields);
}

Expected<Data> KeyedArchiver::archivedData(const Coding& root) {
    KeyedArchiver archiver;
    auto item = archiver.objectItem(root);
    if (!item) return makeUnexpected(*archiver.error_);
    return finish(std::move(*item));
}

Expected<Value> KeyedArchiver::archivedValue(const Coding& root) {
    KeyedArchiver archiver;
    auto item = archiver.objectItem(root);
    if (!item) return makeUnexpected(*archiver.error_);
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
    frames_.back().set(std::string(key), std::move(value));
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
