#include "Quendle/QNDMessage.h"

#include "Foundation/PropertyList.h"
#include "Foundation/PropertyListWriter.h"
#include "Quendle/QNDError.h"

#include <array>

namespace {

constexpr std::array<const char*, 11> kTypeNames = {"hello",    "welcome", "serverUserInfo", "request",
                                                    "cancel",   "result",  "failure",        "progress",
                                                    "opNotify", "notify",  "invalidate"};

vorn::Error invalid(const std::string& reason) {
    return QNDErrorWithCodeAndUserInfo(QNDErrorCodeMessageInvalid, {{vorn::kDebugDescriptionErrorKey, reason}});
}

bool needsIdentifier(QNDMessage::Type t) {
    using T = QNDMessage::Type;
    return t == T::Request || t == T::Cancel || t == T::Result || t == T::Failure || t == T::Progress ||
           t == T::OperationNotification;
}

}  // namespace

const char* toString(QNDMessage::Type type) { return kTypeNames[static_cast<std::size_t>(type)]; }

QNDMessage QNDMessage::withType(Type type, std::int64_t identifier) {
    QNDMessage m;
    m.type = type;
    m.identifier = identifier;
    return m;
}

QNDMessage QNDMessage::hello(std::string sessionUUID, std::string token, vorn::Dictionary userInfo) {
    QNDMessage m = withType(Type::Hello);
    m.sessionUUID = std::move(sessionUUID);
    m.token = std::move(token);
    m.userInfo = std::move(userInfo);
    return m;
}

QNDMessage QNDMessage::welcome(std::string sessionUUID, std::string token, vorn::Dictionary userInfo) {
    QNDMessage m = hello(std::move(sessionUUID), std::move(token), std::move(userInfo));
    m.type = Type::Welcome;
    return m;
}

QNDMessage QNDMessage::request(std::int64_t identifier, vorn::Data payload) {
    QNDMessage m = withType(Type::Request, identifier);
    m.payload = std::move(payload);
    return m;
}

namespace {
// The fields are written in one walk, in the order of their keys, straight
// into the bytes: no dictionary and no copy of the payload in between (a
// screen frame is megabytes, and each copy of it costs as much as its encryption).
vorn::Data encodeMessage(const QNDMessage& m) {
    const auto& [type, identifier, sessionUUID, token, name, userInfo, payload, payloadInPlace, error, totalUnitCount,
                 completedUnitCount] = m;
    const bool progress = type == QNDMessage::Type::Progress;
    std::optional<std::span<const std::uint8_t>> bytes;
    if (payload) bytes = std::span<const std::uint8_t>(*payload);
    else if (payloadInPlace) bytes = *payloadInPlace;
    std::optional<vorn::Dictionary> errorValue;
    if (error) errorValue = error->toDictionary();
    const std::size_t count = 2 * progress + bool(error) + needsIdentifier(type) + !name.empty() + bool(bytes) +
                              !sessionUUID.empty() + !token.empty() + 1 + !userInfo.empty();
    auto list = vorn::BinaryPropertyListWriter::write(
        [&](vorn::BinaryPropertyListWriter& w) {
            auto number = [&](const char* key, std::int64_t v) {
                w.key(key);
                w.integer(v);
            };
            auto text = [&](const char* key, std::string_view v) {
                w.key(key);
                w.string(v);
            };
            w.beginDictionary(count);
            if (progress) number("completed", completedUnitCount);
            if (errorValue) {
                w.key("error");
                w.dictionary(*errorValue);
            }
            if (needsIdentifier(type)) number("id", identifier);
            if (!name.empty()) text("name", name);
            if (bytes) {
                w.key("payload");
                w.data(*bytes);
            }
            if (!sessionUUID.empty()) text("session", sessionUUID);
            if (!token.empty()) text("token", token);
            if (progress) number("total", totalUnitCount);
            text("type", toString(type));
            if (!userInfo.empty()) {
                w.key("userInfo");
                w.dictionary(userInfo);
            }
        },
        {.prefixBytes = 0, .expectedBytes = bytes ? bytes->size() : 0});
    return list ? std::move(*list) : vorn::Data{};
}

// As encodeMessage, with the payload moved into the fields and left out of
// what is written: its bytes are handed back beside the rest, where they
// belong (QNDMessagePieces), and never copied.
vorn::Data encodeMessageLeavingOutPayload(QNDMessage& m, QNDMessagePieces& apart) {
    auto& [type, identifier, sessionUUID, token, name, userInfo, payload, payloadInPlace, error, totalUnitCount,
           completedUnitCount] = m;
    std::array<vorn::Value, 10> values;
    std::array<vorn::PropertyList::Field, 10> fields;
    std::size_t n = 0;
    auto add = [&](const char* key, vorn::Value value) {
        values[n] = std::move(value);
        fields[n] = {key, &values[n]};
        ++n;
    };
    const bool progress = type == QNDMessage::Type::Progress;
    if (progress) add("completed", completedUnitCount);
    if (error) add("error", error->toDictionary());
    if (needsIdentifier(type)) add("id", identifier);
    if (!name.empty()) add("name", name);
    vorn::Value* payloadValue = &values[n];
    add("payload", std::move(*payload));
    if (!sessionUUID.empty()) add("session", sessionUUID);
    if (!token.empty()) add("token", token);
    if (progress) add("total", totalUnitCount);
    add("type", toString(type));
    if (!userInfo.empty()) add("userInfo", userInfo);
    auto pieces = vorn::PropertyList::encodeFieldsLeavingOut(std::span(fields.data(), n), payloadValue);
    if (!pieces) return {};
    apart.at = pieces->at;
    apart.payload = std::move(*payloadValue->asData());
    return std::move(pieces->bytes);
}
}  // namespace

vorn::Data QNDMessage::encode() const& { return encodeMessage(*this); }

vorn::Data QNDMessage::encode() && { return encodeMessage(*this); }

QNDMessagePieces QNDMessage::encodeInPieces() && {
    if (!payload || payload->size() < QNDMessagePieces::kPayloadApartFrom) return std::move(*this).encode();
    QNDMessagePieces pieces;
    pieces.around = encodeMessageLeavingOutPayload(*this, pieces);
    if (pieces.around.empty()) return {};  // as encode(): nothing to send
    return pieces;
}

vorn::Expected<QNDMessage> QNDMessage::decode(std::span<const std::uint8_t> bytes) { return decodeMessage(bytes, false); }

vorn::Expected<QNDMessage> QNDMessage::decodeInPlace(std::span<const std::uint8_t> bytes) { return decodeMessage(bytes, true); }

vorn::Expected<QNDMessage> QNDMessage::decodeMessage(std::span<const std::uint8_t> bytes, bool inPlace) {
    vorn::PropertyListLimits limits;
    limits.maxDepth = 64;
    // Read in place: the fields are copied out of the received bytes once,
    // with no tree of values in between.
    auto view = vorn::BinaryPropertyListView::open(bytes, limits);
    if (!view) return vorn::makeUnexpected(invalid("not a property list"));
    const auto root = view->root();
    if (root.type() != vorn::ValueType::Dictionary) return vorn::makeUnexpected(invalid("not a dictionary"));
    // One walk over the entries; of equal keys the last counts, as in decoding.
    using Field = std::optional<vorn::BinaryPropertyListView::Object>;
    Field typeField, sessionField, tokenField, nameField, idField, userInfoField, payloadField, errorField, totalField,
        completedField;
    root.forEachEntry([&](std::string_view key, const vorn::BinaryPropertyListView::Object& value) {
        Field* field = key == "type"        ? &typeField
                       : key == "id"        ? &idField
                       : key == "payload"   ? &payloadField
                       : key == "session"   ? &sessionField
                       : key == "token"     ? &tokenField
                       : key == "name"      ? &nameField
                       : key == "userInfo"  ? &userInfoField
                       : key == "error"     ? &errorField
                       : key == "total"     ? &totalField
                       : key == "completed" ? &completedField
                                            : nullptr;
        if (field) *field = value;
    });
    auto typeName = typeField ? typeField->string() : std::nullopt;
    if (!typeName) return vorn::makeUnexpected(invalid("no type"));
    QNDMessage m;
    bool known = false;
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (*typeName == kTypeNames[i]) {
            m.type = static_cast<Type>(i);
            known = true;
        }
    }
    if (!known) return vorn::makeUnexpected(invalid("unknown type " + *typeName));

    auto stringField = [&](const Field& v, std::string& out) -> bool {
        if (!v) return true;
        auto text = v->string();
        if (!text) return false;
        out = std::move(*text);
        return true;
    };
    if (!stringField(sessionField, m.sessionUUID) || !stringField(tokenField, m.token) || !stringField(nameField, m.name))
        return vorn::makeUnexpected(invalid("a text field is not text"));
    if (needsIdentifier(m.type)) {
        auto value = idField ? idField->integer() : std::nullopt;
        if (!value || *value <= 0) return vorn::makeUnexpected(invalid("bad request id"));
        m.identifier = *value;
    }
    if (const auto& u = userInfoField) {
        if (u->type() != vorn::ValueType::Dictionary) return vorn::makeUnexpected(invalid("userInfo is not a dictionary"));
        m.userInfo = std::move(*u->value().asDictionary());
    }
    if (const auto& p = payloadField) {
        auto bytesOfPayload = p->data();
        if (!bytesOfPayload) return vorn::makeUnexpected(invalid("payload is not data"));
        if (inPlace) m.payloadInPlace = *bytesOfPayload;
        else m.payload.emplace(bytesOfPayload->begin(), bytesOfPayload->end());
    }
    if (const auto& e = errorField) {
        vorn::Value value = e->value();
        const vorn::Dictionary* ed = value.asDictionary();
        auto error = ed ? vorn::Error::fromDictionary(*ed) : std::nullopt;
        if (!error) return vorn::makeUnexpected(invalid("error is not an error"));
        m.error = std::move(*error);
    }
    if (m.type == Type::Progress) {
        auto t = totalField ? totalField->integer() : std::nullopt, c = completedField ? completedField->integer() : std::nullopt;
        if (!t || !c) return vorn::makeUnexpected(invalid("bad unit counts"));
        m.totalUnitCount = *t;
        m.completedUnitCount = *c;
    }
    switch (m.type) {
    case Type::Request:
        if (!m.payload && !m.payloadInPlace) return vorn::makeUnexpected(invalid("request without payload"));
        break;
    case Type::Failure:
        if (!m.error) return vorn::makeUnexpected(invalid("failure without error"));
        break;
    case Type::Welcome:
        if (m.sessionUUID.empty()) return vorn::makeUnexpected(invalid("welcome without session"));
        break;
    case Type::OperationNotification:
    case Type::SessionNotification:
        if (m.name.empty()) return vorn::makeUnexpected(invalid("notification without name"));
        break;
    case Type::Hello:
    case Type::ServerUserInfo:
    case Type::Cancel:
    case Type::Result:
    case Type::Progress:
    case Type::Invalidate:
        break;
    }
    return m;
}
