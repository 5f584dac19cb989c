#include "InstructorJSON.h"

#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKRequest.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/PropertyList.h"

#include <openssl/evp.h>

#include <cmath>

namespace instructor {

namespace {

constexpr std::size_t kMaxDepth = 16;

vorn::Error inputError(const std::string& message) {
    return OVKErrorWithCodeAndUserInfo(OVKErrorCodeInvalidParameter, {{vorn::kLocalizedDescriptionKey, message}});
}

std::string base64(const vorn::Data& data) {
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), int(data.size()));
    out.resize(std::size_t(n));
    return out;
}

std::optional<vorn::Data> unbase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    vorn::Data out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    out.resize(std::size_t(n) - padding);
    return out;
}

bool isObject(const nlohmann::json& j) { return j.is_object() && j.contains("$class"); }

vorn::Expected<vorn::Value> plainValue(const nlohmann::json& j, std::size_t depth) {
    if (depth > kMaxDepth) return vorn::makeUnexpected(inputError("nested too deep"));
    switch (j.type()) {
    case nlohmann::json::value_t::boolean: return vorn::Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return vorn::Value(j.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
        auto u = j.get<std::uint64_t>();
        if (u > std::uint64_t(INT64_MAX)) return vorn::makeUnexpected(inputError("number too large"));
        return vorn::Value(std::int64_t(u));
    }
    case nlohmann::json::value_t::number_float: return vorn::Value(j.get<double>());
    case nlohmann::json::value_t::string: return vorn::Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
        vorn::Array items;
        for (const auto& element : j) {
            if (isObject(element)) return vorn::makeUnexpected(inputError("an array mixes objects and values"));
            auto v = plainValue(element, depth + 1);
            if (!v) return v;
            items.push_back(std::move(*v));
        }
        return vorn::Value(std::move(items));
    }
    case nlohmann::json::value_t::object: {
        if (j.size() == 1 && j.contains("$data")) {
            if (!j["$data"].is_string()) return vorn::makeUnexpected(inputError("$data needs a base64 string"));
            auto data = unbase64(j["$data"].get<std::string>());
            if (!data) return vorn::makeUnexpected(inputError("$data is not base64"));
            return vorn::Value(std::move(*data));
        }
        if (j.size() == 1 && j.contains("$date")) {
            if (!j["$date"].is_number()) return vorn::makeUnexpected(inputError("$date needs seconds since 2001-01-01"));
            return vorn::Value(vorn::Date(j["$date"].get<double>()));
        }
        vorn::Dictionary d;
        for (const auto& [key, element] : j.items()) {
            if (!key.empty() && key[0] == '$') return vorn::makeUnexpected(inputError("keys beginning with $ are reserved: " + key));
            if (isObject(element)) return vorn::makeUnexpected(inputError("objects inside plain dictionaries are not supported"));
            auto v = plainValue(element, depth + 1);
            if (!v) return v;
            d.set(key, std::move(*v));
        }
        return vorn::Value(std::move(d));
    }
    case nlohmann::json::value_t::null: return vorn::Value();
    default: return vorn::makeUnexpected(inputError("unsupported JSON value"));
    }
}

vorn::Expected<std::shared_ptr<JSONObject>> makeObject(const nlohmann::json& j, std::size_t depth);

bool validClassName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

vorn::Expected<vorn::Value> plainValueFromJSONText(std::string_view text) {
    auto j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return vorn::makeUnexpected(inputError("not JSON: " + std::string(text)));
    return plainValue(j, 0);
}

vorn::Expected<std::shared_ptr<JSONObject>> JSONObject::make(std::string className, const nlohmann::json& fields) {
    if (!validClassName(className)) return vorn::makeUnexpected(inputError("not a class name: " + className));
    if (!fields.is_object()) return vorn::makeUnexpected(inputError("fields must be a JSON object"));
    auto object = std::make_shared<JSONObject>();
    object->className_ = std::move(className);
    for (const auto& [key, element] : fields.items()) {
        if (key == "$class") continue;
        if (key.empty() || key[0] == '$') return vorn::makeUnexpected(inputError("field names beginning with $ are reserved: " + key));
        Field field;
        field.key = key;
        if (isObject(element)) {
            auto nested = makeObject(element, 1);
            if (!nested) return vorn::makeUnexpected(nested.error());
            field.object = *nested;
        } else if (element.is_array() && !element.empty() && isObject(element[0])) {
            field.isObjects = true;
            for (const auto& item : element) {
                if (!isObject(item)) return vorn::makeUnexpected(inputError("an array mixes objects and values: " + key));
                auto nested = makeObject(item, 1);
                if (!nested) return vorn::makeUnexpected(nested.error());
                field.objects.push_back(*nested);
            }
        } else {
            auto value = plainValue(element, 1);
            if (!value) return vorn::makeUnexpected(value.error());
            if (value->isNull()) continue;
            field.value = std::move(*value);
        }
        object->fields_.push_back(std::move(field));
    }
    return object;
}

namespace {
vorn::Expected<std::shared_ptr<JSONObject>> makeObject(const nlohmann::json& j, std::size_t depth) {
    if (depth > kMaxDepth) return vorn::makeUnexpected(inputError("nested too deep"));
    if (!j["$class"].is_string()) return vorn::makeUnexpected(inputError("$class needs a class name"));
    return JSONObject::make(j["$class"].get<std::string>(), j);
}
}  // namespace

void JSONObject::encodeWithCoder(vorn::KeyedArchiver& coder) const {
    for (const auto& field : fields_) {
        if (field.object) coder.encodeObject(field.key, field.object);
        else if (field.isObjects) coder.encodeObjects(field.key, field.objects);
        else coder.encodeValue(field.key, field.value);
    }
}

vorn::Expected<std::shared_ptr<JSONObject>> parseRequestLine(std::string_view line) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    auto space = line.find_first_of(" \t{");
    std::string name(line.substr(0, space));
    if (!OVKRequest::isValidRequestClassName(name))
        return vorn::makeUnexpected(inputError("not a request class (OVK…Request or RKM…Request): " + name));
    nlohmann::json fields = nlohmann::json::object();
    if (space != std::string_view::npos) {
        auto text = line.substr(space);
        fields = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (fields.is_discarded()) return vorn::makeUnexpected(inputError("fields are not valid JSON: " + std::string(text)));
    }
    return JSONObject::make(name, fields);
}

nlohmann::json jsonFromValue(const vorn::Value& value) {
    switch (value.type()) {
    case vorn::ValueType::Null: return nullptr;
    case vorn::ValueType::Boolean: return *value.asBool();
    case vorn::ValueType::Integer: return *value.asInteger();
    case vorn::ValueType::Real: {
        double d = *value.asReal();
        return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
    }
    case vorn::ValueType::String: return *value.asString();
    case vorn::ValueType::Data: return {{"$data", base64(*value.asData())}};
    case vorn::ValueType::Date: return {{"$date", value.asDate()->timeIntervalSinceReferenceDate()}};
    case vorn::ValueType::Array: {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : *value.asArray()) out.push_back(jsonFromValue(item));
        return out;
    }
    case vorn::ValueType::Dictionary: {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, item] : *value.asDictionary()) out[key] = jsonFromValue(item);
        return out;
    }
    }
    return nullptr;
}

nlohmann::json jsonFromError(const vorn::Error& error) {
    return {{"domain", error.domain}, {"code", error.code}, {"userInfo", jsonFromValue(vorn::Value(error.userInfo))}};
}

vorn::Expected<nlohmann::json> jsonFromArchive(const vorn::Data& archive) {
    auto value = vorn::PropertyList::decode(archive);
    if (!value) return vorn::makeUnexpected(value.error());
    const vorn::Dictionary* d = value->asDictionary();
    const vorn::Value* top = d ? d->find("$top") : nullptr;
    if (!top) return vorn::makeUnexpected(inputError("not a keyed archive"));
    return jsonFromValue(*top);
}

}  // namespace instructor
