// Declaring a value class with its fields in one place: the members, their
// accessors (`name()` / `setName(v)`), archiving and the decoding constructor.
// OVKRequest and OVKResultObject subclasses are written this way:
//
//   class RKMOpenURLRequest final : public OVKRequest {
//   public:
//       OVK_CODING_FIELDS(RKMOpenURLRequest,
//           (std::string, url, setUrl),
//           (std::optional<std::string>, bundleIdentifier, setBundleIdentifier),
//           (bool, lockInApp, setLockInApp))
//   };
//
//   RKMOpenURLRequest request;
//   request.setUrl("https://example.org/");
//   auto bytes = vorn::KeyedArchiver::archivedData(request);
//
// Each field is (type, getter, setter); the archive key is the getter's name.
// Types: bool, integers, double, std::string, vorn::Data, vorn::Date,
// vorn::Dictionary, vorn::Array, vorn::Value; value classes that are
// vorn::Coding (identifiers, endpoints: archived as objects);
// std::shared_ptr<T> of Coding classes; std::vector and std::optional of any of
// these; std::map<std::string, std::shared_ptr<T>>. A type with a comma needs
// an alias. Decoding is forgiving as the platform's is: a missing or
// wrong-typed field keeps its default (none for optionals), and nested objects
// decode only as their declared class.
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

template <class T> struct OVKFieldCoder;

namespace ovk_detail {
template <class T>
concept CodingValue = std::derived_from<T, vorn::Coding> && std::copy_constructible<T>;
template <class T>
concept Integral = std::integral<T> && !std::same_as<T, bool>;
template <class T> struct IsSharedCoding : std::false_type {};
template <class T> struct IsSharedCoding<std::shared_ptr<T>> : std::bool_constant<std::derived_from<T, vorn::Coding>> {};
}  // namespace ovk_detail

template <> struct OVKFieldCoder<bool> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, bool v) { c.encodeBool(k, v); }
    static std::optional<bool> decode(vorn::KeyedUnarchiver& c, std::string_view k) { return c.decodeBool(k); }
};
template <ovk_detail::Integral T> struct OVKFieldCoder<T> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, T v) { c.encodeInteger(k, static_cast<std::int64_t>(v)); }
    static std::optional<T> decode(vorn::KeyedUnarchiver& c, std::string_view k) {
        auto v = c.decodeInteger(k);
        if (!v) return std::nullopt;
        if constexpr (std::is_unsigned_v<T>) {
            if (*v < 0) return std::nullopt;
        }
        if (!std::in_range<T>(*v)) return std::nullopt;
        return static_cast<T>(*v);
    }
};
template <> struct OVKFieldCoder<double> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, double v) { c.encodeDouble(k, v); }
    static std::optional<double> decode(vorn::KeyedUnarchiver& c, std::string_view k) { return c.decodeDouble(k); }
};
template <> struct OVKFieldCoder<std::string> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const std::string& v) { c.encodeString(k, v); }
    static std::optional<std::string> decode(vorn::KeyedUnarchiver& c, std::string_view k) { return c.decodeString(k); }
};
template <> struct OVKFieldCoder<vorn::Data> {
    // Borrowed, not copied: the field outlives the archiving of its object (a screenshot is megabytes).
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const vorn::Data& v) {
        c.encodeData(k, std::span<const std::uint8_t>(v));
    }
    static std::optional<vorn::Data> decode(vorn::KeyedUnarchiver& c, std::string_view k) { return c.decodeData(k); }
};
template <> struct OVKFieldCoder<vorn::Date> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, vorn::Date v) { c.encodeDate(k, v); }
    static std::optional<vorn::Date> decode(vorn::KeyedUnarchiver& c, std::string_view k) { return c.decodeDate(k); }
};
template <> struct OVKFieldCoder<vorn::Dictionary> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const vorn::Dictionary& v) { c.encodeValue(k, vorn::Value(v)); }
    static std::optional<vorn::Dictionary> decode(vorn::KeyedUnarchiver& c, std::string_view k) { return c.decodeDictionary(k); }
};
template <> struct OVKFieldCoder<vorn::Array> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const vorn::Array& v) { c.encodeValue(k, vorn::Value(v)); }
    static std::optional<vorn::Array> decode(vorn::KeyedUnarchiver& c, std::string_view k) { return c.decodeArray(k); }
};
template <> struct OVKFieldCoder<vorn::Value> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const vorn::Value& v) {
        if (!v.isNull()) c.encodeValue(k, v);
    }
    static std::optional<vorn::Value> decode(vorn::KeyedUnarchiver& c, std::string_view k) { return c.decodeValue(k); }
};
template <ovk_detail::CodingValue T> struct OVKFieldCoder<T> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const T& v) { c.encodeObject(k, &v); }
    static std::optional<T> decode(vorn::KeyedUnarchiver& c, std::string_view k) {
        auto object = c.decodeObject<T>(k);
        if (!object) return std::nullopt;
        return *object;
    }
};
template <class T>
    requires std::derived_from<T, vorn::Coding>
struct OVKFieldCoder<std::shared_ptr<T>> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const std::shared_ptr<T>& v) { c.encodeObject(k, v); }
    static std::optional<std::shared_ptr<T>> decode(vorn::KeyedUnarchiver& c, std::string_view k) {
        auto object = c.decodeObject<T>(k);
        if (!object) return std::nullopt;
        return object;
    }
};
template <class T>
    requires std::derived_from<T, vorn::Coding>
struct OVKFieldCoder<std::vector<std::shared_ptr<T>>> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const std::vector<std::shared_ptr<T>>& v) {
        c.encodeObjects(k, v);
    }
    static std::optional<std::vector<std::shared_ptr<T>>> decode(vorn::KeyedUnarchiver& c, std::string_view k) {
        return c.decodeObjects<T>(k);
    }
};
template <class T>
    requires std::derived_from<T, vorn::Coding>
struct OVKFieldCoder<std::map<std::string, std::shared_ptr<T>>> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const std::map<std::string, std::shared_ptr<T>>& v) {
        c.encodeObjectDictionary(k, v);
    }
    static std::optional<std::map<std::string, std::shared_ptr<T>>> decode(vorn::KeyedUnarchiver& c, std::string_view k) {
        return c.decodeObjectDictionary<T>(k);
    }
};
template <ovk_detail::CodingValue T> struct OVKFieldCoder<std::vector<T>> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const std::vector<T>& v) {
        std::vector<std::shared_ptr<T>> objects;
        objects.reserve(v.size());
        for (const auto& item : v) objects.push_back(std::make_shared<T>(item));
        c.encodeObjects(k, objects);
    }
    static std::optional<std::vector<T>> decode(vorn::KeyedUnarchiver& c, std::string_view k) {
        auto objects = c.decodeObjects<T>(k);
        if (!objects) return std::nullopt;
        std::vector<T> out;
        out.reserve(objects->size());
        for (const auto& object : *objects) out.push_back(*object);
        return out;
    }
};
// Vectors of plain values (strings, data, numbers) archive as arrays of values;
// an element of the wrong type refuses the whole field.
template <class T>
    requires(!ovk_detail::CodingValue<T> && !ovk_detail::IsSharedCoding<T>::value)
struct OVKFieldCoder<std::vector<T>> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const std::vector<T>& v) {
        vorn::Array items;
        items.reserve(v.size());
        for (const auto& item : v) items.emplace_back(item);
        c.encodeValue(k, vorn::Value(std::move(items)));
    }
    static std::optional<std::vector<T>> decode(vorn::KeyedUnarchiver& c, std::string_view k) {
        auto items = c.decodeArray(k);
        if (!items) return std::nullopt;
        std::vector<T> out;
        out.reserve(items->size());
        for (const auto& item : *items) {
            auto element = fromValue(item);
            if (!element) return std::nullopt;
            out.push_back(std::move(*element));
        }
        return out;
    }
    static std::optional<T> fromValue(const vorn::Value& v) {
        if constexpr (std::same_as<T, std::string>) {
            if (auto s = v.asString()) return *s;
        } else if constexpr (std::same_as<T, vorn::Data>) {
            if (auto d = v.asData()) return *d;
        } else if constexpr (std::same_as<T, vorn::Dictionary>) {
            if (auto d = v.asDictionary()) return *d;
        } else if constexpr (std::same_as<T, vorn::Value>) {
            return v;
        } else if constexpr (std::same_as<T, bool>) {
            if (auto b = v.asBool()) return *b;
        } else if constexpr (std::integral<T>) {
            if (auto i = v.asInteger(); i && std::in_range<T>(*i)) return static_cast<T>(*i);
        } else if constexpr (std::floating_point<T>) {
            if (v.isInteger() || v.isReal()) return static_cast<T>(v.doubleValue());
        } else {
            static_assert(sizeof(T) == 0, "unsupported element type");
        }
        return std::nullopt;
    }
};
template <class T> struct OVKFieldCoder<std::optional<T>> {
    static void encode(vorn::KeyedArchiver& c, std::string_view k, const std::optional<T>& v) {
        if (v) OVKFieldCoder<T>::encode(c, k, *v);
    }
    static std::optional<std::optional<T>> decode(vorn::KeyedUnarchiver& c, std::string_view k) {
        auto v = OVKFieldCoder<T>::decode(c, k);
        if (!v) return std::nullopt;
        return std::optional<T>(std::move(*v));
    }
};

template <class T> void ovkEncodeField(vorn::KeyedArchiver& coder, std::string_view key, const T& value) {
    OVKFieldCoder<T>::encode(coder, key, value);
}
template <class T> void ovkDecodeField(vorn::KeyedUnarchiver& coder, std::string_view key, T& value) {
    if (!coder.containsValue(key)) return;
    if (auto decoded = OVKFieldCoder<T>::decode(coder, key)) value = std::move(*decoded);
}

#define OVK_PP_EXPAND(x) x
#define OVK_PP_NTH(_1,_2,_3,_4,_5,_6,_7,_8,_9,_10,_11,_12,_13,_14,_15,_16,_17,_18,_19,_20,_21,_22,_23,_24,_25,_26,_27,_28,_29,_30,_31,_32, N, ...) N
#define OVK_PP_COUNT(...) OVK_PP_EXPAND(OVK_PP_NTH(__VA_ARGS__, 32,31,30,29,28,27,26,25,24,23,22,21,20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1))
#define OVK_PP_CAT_(a, b) a##b
#define OVK_PP_CAT(a, b) OVK_PP_CAT_(a, b)
#define OVK_PP_FE_1(m, x) m(x)
#define OVK_PP_FE_2(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_1(m, __VA_ARGS__))
#define OVK_PP_FE_3(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_2(m, __VA_ARGS__))
#define OVK_PP_FE_4(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_3(m, __VA_ARGS__))
#define OVK_PP_FE_5(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_4(m, __VA_ARGS__))
#define OVK_PP_FE_6(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_5(m, __VA_ARGS__))
#define OVK_PP_FE_7(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_6(m, __VA_ARGS__))
#define OVK_PP_FE_8(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_7(m, __VA_ARGS__))
#define OVK_PP_FE_9(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_8(m, __VA_ARGS__))
#define OVK_PP_FE_10(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_9(m, __VA_ARGS__))
#define OVK_PP_FE_11(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_10(m, __VA_ARGS__))
#define OVK_PP_FE_12(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_11(m, __VA_ARGS__))
#define OVK_PP_FE_13(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_12(m, __VA_ARGS__))
#define OVK_PP_FE_14(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_13(m, __VA_ARGS__))
#define OVK_PP_FE_15(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_14(m, __VA_ARGS__))
#define OVK_PP_FE_16(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_15(m, __VA_ARGS__))
#define OVK_PP_FE_17(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_16(m, __VA_ARGS__))
#define OVK_PP_FE_18(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_17(m, __VA_ARGS__))
#define OVK_PP_FE_19(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_18(m, __VA_ARGS__))
#define OVK_PP_FE_20(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_19(m, __VA_ARGS__))
#define OVK_PP_FE_21(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_20(m, __VA_ARGS__))
#define OVK_PP_FE_22(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_21(m, __VA_ARGS__))
#define OVK_PP_FE_23(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_22(m, __VA_ARGS__))
#define OVK_PP_FE_24(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_23(m, __VA_ARGS__))
#define OVK_PP_FE_25(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_24(m, __VA_ARGS__))
#define OVK_PP_FE_26(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_25(m, __VA_ARGS__))
#define OVK_PP_FE_27(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_26(m, __VA_ARGS__))
#define OVK_PP_FE_28(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_27(m, __VA_ARGS__))
#define OVK_PP_FE_29(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_28(m, __VA_ARGS__))
#define OVK_PP_FE_30(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_29(m, __VA_ARGS__))
#define OVK_PP_FE_31(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_30(m, __VA_ARGS__))
#define OVK_PP_FE_32(m, x, ...) m(x) OVK_PP_EXPAND(OVK_PP_FE_31(m, __VA_ARGS__))
#define OVK_PP_FOR_EACH(m, ...) OVK_PP_EXPAND(OVK_PP_CAT(OVK_PP_FE_, OVK_PP_COUNT(__VA_ARGS__))(m, __VA_ARGS__))

#define OVK_FIELD_DECLARE_(Type, name, setter)                   \
public:                                                          \
    const Type& name() const { return name##_; }                 \
    void setter(Type value) { name##_ = std::move(value); }      \
                                                                 \
private:                                                         \
    Type name##_{};
#define OVK_FIELD_DECLARE(field) OVK_FIELD_DECLARE_ field
#define OVK_FIELD_ENCODE_(Type, name, setter) ovkEncodeField(coder, #name, name##_);
#define OVK_FIELD_ENCODE(field) OVK_FIELD_ENCODE_ field
#define OVK_FIELD_DECODE_(Type, name, setter) ovkDecodeField(coder, #name, name##_);
#define OVK_FIELD_DECODE(field) OVK_FIELD_DECODE_ field
#define OVK_FIELD_NAME_(Type, name, setter) #name,
#define OVK_FIELD_NAME(field) OVK_FIELD_NAME_ field

// Declares the class name, the fields, archiving and decoding of Class.
#define OVK_CODING_FIELDS(Class, ...)                                                      \
    OVK_PP_FOR_EACH(OVK_FIELD_DECLARE, __VA_ARGS__)                                        \
public:                                                                                    \
    VORN_CODABLE(Class)                                                                    \
    Class() = default;                                                                     \
    explicit Class(vorn::KeyedUnarchiver& coder) { decodeFields(coder); }                  \
    void encodeWithCoder(vorn::KeyedArchiver& coder) const override {                      \
        OVK_PP_FOR_EACH(OVK_FIELD_ENCODE, __VA_ARGS__)                                     \
    }                                                                                      \
    static std::vector<std::string> fieldNames() { return {OVK_PP_FOR_EACH(OVK_FIELD_NAME, __VA_ARGS__)}; } \
                                                                                           \
private:                                                                                   \
    void decodeFields(vorn::KeyedUnarchiver& coder) { OVK_PP_FOR_EACH(OVK_FIELD_DECODE, __VA_ARGS__) } \
                                                                                           \
public:

// A class without fields (OVKEmptyRequest and the like).
#define OVK_CODING_NO_FIELDS(Class)                                          \
public:                                                                      \
    VORN_CODABLE(Class)                                                      \
    Class() = default;                                                       \
    explicit Class(vorn::KeyedUnarchiver&) {}                                \
    void encodeWithCoder(vorn::KeyedArchiver&) const override {}             \
    static std::vector<std::string> fieldNames() { return {}; }
