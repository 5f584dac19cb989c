// Decodes archives made by KeyedArchiver, with secure coding: an object is
// made only when its class is one the caller allowed (the T asked for, or one
// in the Classes given), anything else decodes as none.
//
//   CodingClasses classes;
//   classes.add<RKMOpenURLRequest>().add<RKMLockDeviceRequest>();
//   auto request = KeyedUnarchiver::unarchivedObject(bytes, classes);  // Expected<shared_ptr<Coding>>
//   if (!request) reply(request.error());  // names the refused class under kCoderClassNameErrorKey
//
// Inside a class's decoding constructor:
//   url_ = coder.decodeString("url").value_or("");
//   group_ = coder.decodeObject<RKMControlGroupIdentifier>("groupIdentifier");  // nullptr if absent or not one
//
// A missing key decodes as none with no error. A value of the wrong type, an
// object of a class not allowed, or one nested too deep decodes as none and
// records an error (error(); the first refused class in refusedClassName());
// the enclosing object still decodes unless its class calls failWithError or
// its makeWithCoder returns nullptr. Nothing here crashes on bad input.
// Not thread-safe: one unarchiver per archive and thread.
//
// A binary archive is read where it lies: fields are read from the bytes as
// they are asked for, with no tree of values in between (a data field is
// copied once, into what the decoder returns). The bytes given as a span must
// outlive the unarchiver; bytes given as a temporary Data are kept by it.
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/Error.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/PropertyList.h"

#include <list>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class KeyedUnarchiver;

using CodingFactory = std::function<std::shared_ptr<Coding>(KeyedUnarchiver&)>;

// The classes an unarchiver may make, by archived name. Copies share one
// table (a session hands its classes to an unarchiver per message); add()
// gives a copy a table of its own first.
class CodingClasses {
public:
    template <class T> CodingClasses& add();
    CodingClasses& add(std::string name, CodingFactory factory) {
        if (!factories_) factories_ = std::make_shared<Map>();
        else if (factories_.use_count() > 1) factories_ = std::make_shared<Map>(*factories_);
        (*factories_)[std::move(name)] = std::move(factory);
        return *this;
    }
    const CodingFactory* find(std::string_view name) const {
        if (!factories_) return nullptr;
        auto it = factories_->find(name);
        return it == factories_->end() ? nullptr : &it->second;
    }
    bool contains(std::string_view name) const { return find(name) != nullptr; }

private:
    using Map = std::map<std::string, CodingFactory, std::less<>>;
    std::shared_ptr<Map> factories_;
};

struct UnarchiverLimits {
    PropertyListLimits propertyList = {};
    std::size_t maxObjectDepth = 64;
    std::size_t maxObjects = 100000;
};

class KeyedUnarchiver {
public:
    using Factory = CodingFactory;
    using Classes = CodingClasses;
    using Limits = UnarchiverLimits;

    KeyedUnarchiver(std::span<const std::uint8_t> bytes, Classes classes = {}, Limits limits = {});
    KeyedUnarchiver(Data&& bytes, Classes classes = {}, Limits limits = {});
    // Objects read in place point into this unarchiver: it stays where it is made.
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // The root object, when its class is T (or an allowed class that is a T).
    template <class T> std::shared_ptr<T> decodeRootObject();
    // The root object of any allowed class.
    std::shared_ptr<Coding> decodeRootObject();
    // A root that is a plain value (not an object).
    std::optional<Value> decodeRootValue();

    template <class T>
    static Expected<std::shared_ptr<T>> unarchivedObject(std::span<const std::uint8_t> bytes, Classes classes = {},
                                                         Limits limits = {});
    static Expected<std::shared_ptr<Coding>> unarchivedObject(std::span<const std::uint8_t> bytes, const Classes& classes,
                                                              Limits limits = {});
    static Expected<Value> unarchivedValue(std::span<const std::uint8_t> bytes, Limits limits = {});

    // Field decoding, for decoding constructors.
    bool containsValue(std::string_view key) const;
    std::optional<bool> decodeBool(std::string_view key);
    std::optional<std::int64_t> decodeInteger(std::string_view key);
    std::optional<double> decodeDouble(std::string_view key);  // a real or an integer
    std::optional<std::string> decodeString(std::string_view key);
    std::optional<Data> decodeData(std::string_view key);
    std::optional<Date> decodeDate(std::string_view key);
    std::optional<Dictionary> decodeDictionary(std::string_view key);  // plain, not an object
    std::optional<Array> decodeArray(std::string_view key);
    std::optional<Value> decodeValue(std::string_view key);  // any plain value

    template <class T> std::shared_ptr<T> decodeObject(std::string_view key);
    // All elements must decode as T, else none.
    template <class T> std::optional<std::vector<std::shared_ptr<T>>> decodeObjects(std::string_view key);
    template <class T> std::optional<std::map<std::string, std::shared_ptr<T>>> decodeObjectDictionary(std::string_view key);

    // Refuses the object being decoded.
    void failWithError(Error error);

    const std::optional<Error>& error() const { return error_; }
    const std::optional<std::string>& refusedClassName() const { return refusedClassName_; }

    template <class T> static std::shared_ptr<Coding> make(KeyedUnarchiver& coder) {
        if constexpr (requires { T::makeWithCoder(coder); }) return T::makeWithCoder(coder);
        else return std::make_shared<T>(coder);
    }

private:
    using Object = BinaryPropertyListView::Object;
    // An item of the archive: a decoded value (XML archives, elements of
    // collections) or an object read where it lies.
    struct Item {
        const Value* value = nullptr;
        std::optional<Object> object;
    };
    struct Frame {
        const Dictionary* fields = nullptr;  // or, read in place:
        std::optional<Object> object;
        bool failed = false;
    };

    void open(std::span<const std::uint8_t> bytes);
    // A field as a decoded value; one read in place is decoded and kept until the unarchiver goes.
    const Value* field(std::string_view key);
    std::optional<Item> item(std::string_view key);
    // A field of an object read in place, for the readers that take it from the bytes.
    std::optional<Object> objectField(std::string_view key) const;
    bool inPlace() const { return !frames_.empty() && frames_.back().object.has_value(); }
    void recordError(Error error);
    void wrongType(std::string_view key, const char* expected);
    // The class name of an object item, or none (with an error) when the item is not an object.
    std::optional<std::string> objectClass(const Item& item, std::string_view key);
    std::shared_ptr<Coding> makeObject(const Item& item, const std::string& className, const Factory& factory);
    std::shared_ptr<Coding> decodeItem(const Item& item, std::string_view key, const char* wanted, const Factory* wantedFactory,
                                       const std::function<bool(const Coding&)>& isWanted);
    template <class T> std::shared_ptr<T> decodeItemAs(const Item& item, std::string_view key);
    std::optional<Item> top() const;

    Classes classes_;
    Limits limits_;
    Data owned_;  // bytes given as a temporary
    std::optional<BinaryPropertyListView> view_;
    std::optional<Object> topObject_;  // binary archives
    std::optional<Value> top_;         // XML archives
    std::list<Value> decodedFields_;  // a list: stable addresses, nothing allocated while empty  // fields of objects read in place, asked for as values
    std::vector<Frame> frames_;
    std::size_t objectsMade_ = 0;
    std::optional<Error> error_;
    std::optional<std::string> refusedClassName_;
};

template <class T> CodingClasses& CodingClasses::add() { return add(T::kClassName, &KeyedUnarchiver::make<T>); }

template <class T> std::shared_ptr<T> KeyedUnarchiver::decodeItemAs(const Item& item, std::string_view key) {
    static const Factory factory = &KeyedUnarchiver::make<T>;
    auto object = decodeItem(item, key, T::kClassName, &factory,
                             [](const Coding& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    return std::static_pointer_cast<T>(object);  // checked by isWanted
}

template <class T> std::shared_ptr<T> KeyedUnarchiver::decodeRootObject() {
    auto root = top();
    if (!root) return nullptr;
    return decodeItemAs<T>(*root, "$top");
}

template <class T> std::shared_ptr<T> KeyedUnarchiver::decodeObject(std::string_view key) {
    auto found = item(key);
    if (!found) return nullptr;
    return decodeItemAs<T>(*found, key);
}

template <class T> std::optional<std::vector<std::shared_ptr<T>>> KeyedUnarchiver::decodeObjects(std::string_view key) {
    const Value* item = field(key);
    if (!item) return std::nullopt;
    const Array* items = item->asArray();
    if (!items) {
        wrongType(key, "array of objects");
        return std::nullopt;
    }
    std::vector<std::shared_ptr<T>> out;
    out.reserve(items->size());
    for (const Value& element : *items) {
        auto object = decodeItemAs<T>(Item{&element, std::nullopt}, key);
        if (!object) return std::nullopt;
        out.push_back(std::move(object));
    }
    return out;
}

template <class T>
std::optional<std::map<std::string, std::shared_ptr<T>>> KeyedUnarchiver::decodeObjectDictionary(std::string_view key) {
    const Value* item = field(key);
    if (!item) return std::nullopt;
    const Dictionary* items = item->asDictionary();
    if (!items || items->contains("$class")) {
        wrongType(key, "dictionary of objects");
        return std::nullopt;
    }
    std::map<std::string, std::shared_ptr<T>> out;
    for (const auto& [name, element] : *items) {
        auto object = decodeItemAs<T>(Item{&element, std::nullopt}, key);
        if (!object) return std::nullopt;
        out.emplace(name, std::move(object));
    }
    return out;
}

template <class T>
Expected<std::shared_ptr<T>> KeyedUnarchiver::unarchivedObject(std::span<const std::uint8_t> bytes, Classes classes,
                                                                Limits limits) {
    KeyedUnarchiver coder(bytes, std::move(classes), limits);
    auto object = coder.decodeRootObject<T>();
    if (!object) return makeUnexpected(coder.error_.value_or(Error(kVornFoundationErrorDomain, kCoderReadCorruptError)));
    return object;
}

}  // namespace vorn
