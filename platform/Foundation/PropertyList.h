// Property lists: Values to and from the binary ("bplist00") and XML forms.
//
//   auto bytes = PropertyList::encode(Dictionary{{"Count", 3}});        // binary by default
//   auto value = PropertyList::decode(*bytes);                          // either form, detected
//   if (!value) log.error("bad plist: %@", value.error());              // VornFoundationErrorDomain 3840
//
// Decoding accepts bytes from anywhere: sizes, offsets, references, types,
// nesting depth and the total number of decoded objects are all checked, and
// anything malformed ends in an Error, never a crash.
//
// Notes on the forms:
// - Binary is exact for every Value: integers are signed 64-bit (8-byte
//   integers are two's complement, 16-byte ones keep their low 64 bits), dates are
//   full doubles (distantPast and distantFuture included), strings that are not
//   ASCII are written as UTF-16 and must be valid UTF-8. Null is written with the
//   format's null marker, which other readers may not accept.
// - XML goes through libplist: dates keep whole seconds only, and null cannot be
//   written (an encode error).
// - The binary encoder is deterministic (dictionary keys sorted, equal strings
//   shared), so equal values give equal bytes.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

enum class PropertyListFormat { Binary, XML };

struct PropertyListLimits {
    std::size_t maxBytes = 64u << 20;  // larger input is refused before parsing
    std::size_t maxDepth = 256;        // nesting of arrays and dictionaries
};

// VornFoundationErrorDomain codes used by property lists.
inline constexpr std::int64_t kPropertyListReadCorruptError = 3840;
inline constexpr std::int64_t kPropertyListWriteInvalidError = 3851;
inline constexpr const char* kDebugDescriptionErrorKey = "VornDebugDescription";

class PropertyList {
public:
    static Expected<Data> encode(const Value& value, PropertyListFormat format = PropertyListFormat::Binary);

    // Detects the form from the first bytes ("bplist" or XML text).
    static Expected<Value> decode(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits = {});
    static Expected<Value> decodeBinary(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits = {});
    static Expected<Value> decodeXML(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits = {});

    static std::optional<PropertyListFormat> detectFormat(std::span<const std::uint8_t> bytes);

    // The binary form of a dictionary whose values are borrowed, not put into
    // a Dictionary first: for writers of messages with a few fixed keys. The
    // bytes are those encode() gives for the same dictionary. Fields are
    // sorted by key (as a Dictionary orders them), each key once.
    struct Field {
        std::string_view key;
        const Value* value;
    };
    static Expected<Data> encodeFields(std::span<const Field> fields);

    // As encodeFields, with the bytes of one data value among them (leftOut,
    // a Data value of a field) not written: the list is bytes[0, at), that
    // value's bytes, then bytes[at, end). For senders that send a large value
    // from where it lies instead of copying it into the list.
    struct FieldsApart {
        Data bytes;
        std::size_t at = 0;
    };
    static Expected<FieldsApart> encodeFieldsLeavingOut(std::span<const Field> fields, const Value* leftOut);

    // The error decoding reports: VornFoundationErrorDomain 3840 with the reason as debug description.
    static Error corruptError(std::string reason);
};

// A binary property list read where it lies, for decoders of messages that
// want a few fields without a tree of values: open() checks the whole list
// with the checks of decodeBinary (the same bytes pass or fail, with the same
// error), and only what is asked for is copied out.
//
//   auto view = BinaryPropertyListView::open(bytes, limits);   // Expected
//   auto kind = view->root().find("type");                     // std::optional<Object>
//   if (kind && kind->string() == "request") payload = view->root().find("payload")->data();
//
// The view and its objects borrow the bytes: they must outlive them.
class BinaryPropertyListView {
public:
    struct Layout {
        unsigned offsetSize = 0, refSize = 0;
        std::uint64_t numObjects = 0, tableOffset = 0, top = 0;
    };

    class Object {
    public:
        ValueType type() const;
        // A dictionary's value for key (the last of equal keys, as decoding keeps it).
        std::optional<Object> find(std::string_view key) const;
        // Each entry of a dictionary, in the list's order, its key as text (nothing
        // for other types): a reader of many keys walks them once instead of
        // finding each. Equal keys come each time; the last is the one decoding keeps.
        template <class F> void forEachEntry(F&& visit) const {
            entries([](void* f, std::string_view key, const Object& value) { (*static_cast<F*>(f))(key, value); }, &visit);
        }
        // Exact readers: absent when the object is of another type.
        std::optional<std::string> string() const;
        // string() == text, without making the string where the bytes are the text's.
        bool isString(std::string_view text) const;
        std::optional<std::int64_t> integer() const;
        std::optional<std::span<const std::uint8_t>> data() const;  // the bytes inside the list
        // The whole object, as decodeBinary gives it.
        Value value() const;
        const BinaryPropertyListView& view() const { return *view_; }

    private:
        friend class BinaryPropertyListView;
        void entries(void (*visit)(void*, std::string_view, const Object&), void* context) const;
        Object(const BinaryPropertyListView* view, std::uint64_t index) : view_(view), index_(index) {}
        const BinaryPropertyListView* view_;
        std::uint64_t index_;
    };

    static Expected<BinaryPropertyListView> open(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits = {});
    Object root() const { return Object(this, layout_.top); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    const PropertyListLimits& limits() const { return limits_; }

private:
    BinaryPropertyListView(std::span<const std::uint8_t> bytes, const PropertyListLimits& limits, const Layout& layout)
        : bytes_(bytes), limits_(limits), layout_(layout) {}
    std::span<const std::uint8_t> bytes_;
    PropertyListLimits limits_;
    Layout layout_;
};

}  // namespace vorn
