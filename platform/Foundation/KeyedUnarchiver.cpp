#include "Foundation/KeyedUnarchiver.h"

#include <exception>

namespace vorn {

namespace {

Error corrupt(std::string reason, Dictionary extra = {}) {
    extra.set(kDebugDescriptionErrorKey, std::move(reason));
    return Error(kVornFoundationErrorDomain, kCoderReadCorruptError, std::move(extra));
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

KeyedUnarchiver::KeyedUnarchiver(std::span<const std::uint8_t> bytes, Classes classes, Limits limits)
    : classes_(std::move(classes)), limits_(limits) {
    open(bytes);
}

KeyedUnarchiver::KeyedUnarchiver(Data&& bytes, Classes classes, Limits limits)
    : classes_(std::move(classes)), limits_(limits), owned_(std::move(bytes)) {
    open(owned_);
}

void KeyedUnarchiver::open(std::span<const std::uint8_t> bytes) {
    auto notAList = [this](const Error& underlying) {
        Error e = corrupt("the archive is not a property list");
        e.userInfo.set(kUnderlyingErrorKey, underlying.toDictionary());
        recordError(std::move(e));
    };
    auto noRoot = [this] {
        recordError(Error(kVornFoundationErrorDomain, kCoderValueNotFoundError,
                          Dictionary{{kDebugDescriptionErrorKey, "the archive has no root"}}));
    };
    if (PropertyList::detectFormat(bytes).value_or(PropertyListFormat::Binary) == PropertyListFormat::Binary &&
        bytes.size() <= limits_.propertyList.maxBytes) {
        // Read in place: nothing is decoded until a field is asked for.
        auto view = BinaryPropertyListView::open(bytes, limits_.propertyList);
        if (!view) {
            notAList(view.error());
            return;
        }
        view_.emplace(std::move(*view));
        const auto archive = view_->root();
        std::optional<Object> archiver, version, top;
        archive.forEachEntry([&](std::string_view key, const Object& value) {
            if (key == "$archiver") archiver = value;
            else if (key == "$version") version = value;
            else if (key == "$top") top = value;
        });
        if (archive.type() != ValueType::Dictionary || !archiver || !archiver->isString("VornKeyedArchiver")) {
            recordError(corrupt("not a keyed archive"));
            return;
        }
        if (!version || version->integer() != 1) {
            recordError(corrupt("unsupported archive version"));
            return;
        }
        topObject_ = top;
        if (!topObject_) noRoot();
        return;
    }
    auto plist = PropertyList::decode(bytes, limits_.propertyList);
    if (!plist) {
        notAList(plist.error());
        return;
    }
    Dictionary* archive = plist->asDictionary();
    if (!archive || archive->string("$archiver") != "VornKeyedArchiver") {
        recordError(corrupt("not a keyed archive"));
        return;
    }
    const Value* version = archive->find("$version");
    if (!version || !version->asInteger() || *version->asInteger() != 1) {
        recordError(corrupt("unsupported archive version"));
        return;
    }
    Value* top = archive->find("$top");
    if (!top) {
        noRoot();
        return;
    }
    top_ = std::move(*top);  // the decoded list is ours to take from
}

std::optional<KeyedUnarchiver::Item> KeyedUnarchiver::top() const {
    if (topObject_) return Item{nullptr, topObject_};
    if (top_) return Item{&*top_, std::nullopt};
    return std::nullopt;
}

std::shared_ptr<Coding> KeyedUnarchiver::decodeRootObject() {
    auto root = top();
    if (!root) return nullptr;
    return decodeItem(*root, "$top", nullptr, nullptr, {});
}

namespace {
bool looksLikeObject(const BinaryPropertyListView::Object& o) {
    return o.type() == ValueType::Dictionary && o.find("$class").has_value();
}
bool looksLikeObject(const Value& v) {
    const Dictionary* d = v.asDictionary();
    return d && d->contains("$class");
}
}  // namespace

std::optional<Value> KeyedUnarchiver::decodeRootValue() {
    if (topObject_ ? looksLikeObject(*topObject_) : top_ && looksLikeObject(*top_)) {
        wrongType("$top", "plain value");
        return std::nullopt;
    }
    if (topObject_) return topObject_->value();
    return top_;
}

Expected<std::shared_ptr<Coding>> KeyedUnarchiver::unarchivedObject(std::span<const std::uint8_t> bytes, const Classes& classes,
                                                                    Limits limits) {
    KeyedUnarchiver coder(bytes, classes, limits);
    auto object = coder.decodeRootObject();
    if (!object) return makeUnexpected(coder.error_.value_or(corrupt("the root object could not be decoded")));
    return object;
}

Expected<Value> KeyedUnarchiver::unarchivedValue(std::span<const std::uint8_t> bytes, Limits limits) {
    KeyedUnarchiver coder(bytes, {}, limits);
    // As decodeRootValue, but an XML root is taken rather than copied.
    if (coder.topObject_ || coder.top_) {
        if (coder.topObject_ && !looksLikeObject(*coder.topObject_)) return coder.topObject_->value();
        if (coder.top_ && !looksLikeObject(*coder.top_)) return std::move(*coder.top_);
        coder.wrongType("$top", "plain value");
    }
    return makeUnexpected(coder.error_.value_or(corrupt("the root could not be decoded")));
}

void KeyedUnarchiver::recordError(Error error) {
    if (!error_) error_ = std::move(error);
}

void KeyedUnarchiver::failWithError(Error error) {
    if (!frames_.empty()) frames_.back().failed = true;
    recordError(std::move(error));
}

void KeyedUnarchiver::wrongType(std::string_view key, const char* expected) {
    recordError(corrupt("value for key " + quoted(key) + " is not " + expected));
}

std::optional<KeyedUnarchiver::Object> KeyedUnarchiver::objectField(std::string_view key) const {
    if (key.empty() || key.front() == '$') return std::nullopt;
    return frames_.back().object->find(key);
}

const Value* KeyedUnarchiver::field(std::string_view key) {
    if (frames_.empty() || key.empty() || key.front() == '$') return nullptr;
    if (!inPlace()) return frames_.back().fields->find(key);
    auto found = objectField(key);
    if (!found) return nullptr;
    return &decodedFields_.emplace_back(found->value());
}

std::optional<KeyedUnarchiver::Item> KeyedUnarchiver::item(std::string_view key) {
    if (inPlace()) {
        auto found = objectField(key);
        if (!found) return std::nullopt;
        return Item{nullptr, found};
    }
    const Value* v = field(key);
    if (!v) return std::nullopt;
    return Item{v, std::nullopt};
}

bool KeyedUnarchiver::containsValue(std::string_view key) const {
    if (frames_.empty() || key.empty() || key.front() == '$') return false;
    if (frames_.back().object) return objectField(key).has_value();
    return frames_.back().fields->find(key) != nullptr;
}

#define VORN_DECODE_FIELD(Type, Accessor, Expected)   \
    const Value* v = field(key);                      \
    if (!v) return std::nullopt;                      \
    if (auto p = v->Accessor()) return Type(*p);      \
    wrongType(key, Expected);                         \
    return std::nullopt;

// Strings, integers and data of an object read in place come straight from the bytes.
#define VORN_DECODE_IN_PLACE(Reader, Expected)                    \
    if (inPlace()) {                                              \
        auto found = objectField(key);                            \
        if (!found) return std::nullopt;                          \
        if (auto p = found->Reader()) return std::move(*p);       \
        wrongType(key, Expected);                                 \
        return std::nullopt;                                      \
    }

std::optional<bool> KeyedUnarchiver::decodeBool(std::string_view key) { VORN_DECODE_FIELD(bool, asBool, "a boolean") }
std::optional<std::int64_t> KeyedUnarchiver::decodeInteger(std::string_view key) {
    VORN_DECODE_IN_PLACE(integer, "an integer")
    VORN_DECODE_FIELD(std::int64_t, asInteger, "an integer")
}
std::optional<std::string> KeyedUnarchiver::decodeString(std::string_view key) {
    VORN_DECODE_IN_PLACE(string, "a string")
    VORN_DECODE_FIELD(std::string, asString, "a string")
}
std::optional<Data> KeyedUnarchiver::decodeData(std::string_view key) {
    if (inPlace()) {
        auto found = objectField(key);
        if (!found) return std::nullopt;
        if (auto bytes = found->data()) return Data(bytes->begin(), bytes->end());
        wrongType(key, "data");
        return std::nullopt;
    }
    VORN_DECODE_FIELD(Data, asData, "data")
}
std::optional<Date> KeyedUnarchiver::decodeDate(std::string_view key) { VORN_DECODE_FIELD(Date, asDate, "a date") }
std::optional<Array> KeyedUnarchiver::decodeArray(std::string_view key) { VORN_DECODE_FIELD(Array, asArray, "an array") }

#undef VORN_DECODE_IN_PLACE
#undef VORN_DECODE_FIELD

std::optional<double> KeyedUnarchiver::decodeDouble(std::string_view key) {
    const Value* v = field(key);
    if (!v) return std::nullopt;
    if (auto r = v->asReal()) return *r;
    if (auto i = v->asInteger()) return double(*i);
    wrongType(key, "a number");
    return std::nullopt;
}

std::optional<Dictionary> KeyedUnarchiver::decodeDictionary(std::string_view key) {
    const Value* v = field(key);
    if (!v) return std::nullopt;
    const Dictionary* d = v->asDictionary();
    if (d && !d->contains("$class")) return *d;
    wrongType(key, "a dictionary");
    return std::nullopt;
}

std::optional<Value> KeyedUnarchiver::decodeValue(std::string_view key) {
    const Value* v = field(key);
    if (!v) return std::nullopt;
    if (const Dictionary* d = v->asDictionary(); d && d->contains("$class")) {
        wrongType(key, "a plain value");
        return std::nullopt;
    }
    return *v;
}

std::optional<std::string> KeyedUnarchiver::objectClass(const Item& item, std::string_view key) {
    std::optional<std::string> name;
    if (item.object) {
        auto field = item.object->type() == ValueType::Dictionary ? item.object->find("$class") : std::nullopt;
        if (field) name = field->string();
    } else {
        const Dictionary* d = item.value->asDictionary();
        const Value* v = d ? d->find("$class") : nullptr;
        if (v && v->asString()) name = *v->asString();
    }
    if (!name) wrongType(key, "an object");
    return name;
}

std::shared_ptr<Coding> KeyedUnarchiver::makeObject(const Item& item, const std::string& className, const Factory& factory) {
    if (frames_.size() >= limits_.maxObjectDepth) {
        recordError(corrupt("objects nested too deep"));
        return nullptr;
    }
    if (objectsMade_ >= limits_.maxObjects) {
        recordError(corrupt("too many objects"));
        return nullptr;
    }
    ++objectsMade_;
    frames_.push_back(Frame{item.value ? item.value->asDictionary() : nullptr, item.object});
    std::shared_ptr<Coding> object;
    try {
        object = factory(*this);
    } catch (const std::exception& e) {
        failWithError(corrupt("decoding " + quoted(className) + " failed: " + e.what()));
    }
    const bool failed = frames_.back().failed;
    frames_.pop_back();
    if (failed) return nullptr;
    if (!object) recordError(corrupt("the " + quoted(className) + " object could not be decoded"));
    return object;
}

std::shared_ptr<Coding> KeyedUnarchiver::decodeItem(const Item& item, std::string_view key, const char* wanted,
                                                    const Factory* wantedFactory,
                                                    const std::function<bool(const Coding&)>& isWanted) {
    const std::optional<std::string> className = objectClass(item, key);
    if (!className) return nullptr;
    const Factory* factory = (wanted && *className == wanted) ? wantedFactory : classes_.find(*className);
    if (!factory) {
        if (!refusedClassName_) refusedClassName_ = *className;
        recordError(corrupt("the class " + quoted(*className) + " is not allowed for key " + quoted(key),
                            Dictionary{{kCoderClassNameErrorKey, *className}}));
        return nullptr;
    }
    auto object = makeObject(item, *className, *factory);
    if (!object) return nullptr;
    if (isWanted && !isWanted(*object)) {
        recordError(corrupt("the " + quoted(*className) + " object for key " + quoted(key) + " is not a " + wanted));
        return nullptr;
    }
    return object;
}

}  // namespace vorn
