#include "Quendle/QNDMessage.h"

#include "Foundation/PropertyList.h"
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
// The payload is moved in when the message is not needed afterwards: a screen
// frame is megabytes, and each copy of it costs as much as its encryption.
vorn::Data encodeMessage(const QNDMessage& m, vorn::Data* movablePayload) {
    const auto& [type, identifier, sessionUUID, token, name, userInfo, payload, error, totalUnitCount,
                 completedUnitCount] = m;
    vorn::Dictionary d;
    d.set("type", toString(type));
    if (needsIdentifier(type)) d.set("id", identifier);
    if (!sessionUUID.empty()) d.set("session", sessionUUID);
    if (!token.empty()) d.set("token", token);
    if (!name.empty()) d.set("name", name);
    if (!userInfo.empty()) d.set("userInfo", userInfo);
    if (movablePayload) d.set("payload", std::move(*movablePayload));
    else if (payload) d.set("payload", *payload);
    if (error) d.set("error", error->toDictionary());
    if (type == QNDMessage::Type::Progress) {
        d.set("total", totalUnitCount);
        d.set("completed", completedUnitCount);
    }
    auto bytes = vorn::PropertyList::encode(vorn::Value(std::move(d)));
    return bytes ? std::move(*bytes) : vorn::Data{};
}
}  // namespace

vorn::Data QNDMessage::encode() const& { return encodeMessage(*this, nullptr); }

vorn::Data QNDMessage::encode() && { return encodeMessage(*this, payload ? &*payload : nullptr); }

vorn::Expected<QNDMessage> QNDMessage::decode(std::span<const std::uint8_t> bytes) {
    vorn::PropertyListLimits limits;
    limits.maxDepth = 64;
    auto value = vorn::PropertyList::decodeBinary(bytes, limits);
    if (!value) return vorn::makeUnexpected(invalid("not a property list"));
    vorn::Dictionary* d = value->asDictionary();
    if (!d) return vorn::makeUnexpected(invalid("not a dictionary"));
    auto typeName = d->string("type");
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

    auto stringField = [&](const char* key, std::string& out) -> bool {
        const vorn::Value* v = d->find(key);
        if (!v) return true;
        if (!v->asString()) return false;
        out = *v->asString();
        return true;
    };
    if (!stringField("session", m.sessionUUID) || !stringField("token", m.token) || !stringField("name", m.name))
        return vorn::makeUnexpected(invalid("a text field is not text"));
    if (needsIdentifier(m.type)) {
        const vorn::Value* id = d->find("id");
        if (!id || !id->asInteger() || *id->asInteger() <= 0) return vorn::makeUnexpected(invalid("bad request id"));
        m.identifier = *id->asInteger();
    }
    if (const vorn::Value* u = d->find("userInfo")) {
        if (!u->asDictionary()) return vorn::makeUnexpected(invalid("userInfo is not a dictionary"));
        m.userInfo = *u->asDictionary();
    }
    if (vorn::Value* p = d->find("payload")) {
        if (!p->asData()) return vorn::makeUnexpected(invalid("payload is not data"));
        m.payload = std::move(*p->asData());  // the decoded list is not used again
    }
    if (const vorn::Value* e = d->find("error")) {
        const vorn::Dictionary* ed = e->asDictionary();
        auto error = ed ? vorn::Error::fromDictionary(*ed) : std::nullopt;
        if (!error) return vorn::makeUnexpected(invalid("error is not an error"));
        m.error = std::move(*error);
    }
    if (m.type == Type::Progress) {
        auto total = d->find("total"), completed = d->find("completed");
        if (!total || !total->asInteger() || !completed || !completed->asInteger())
            return vorn::makeUnexpected(invalid("bad unit counts"));
        m.totalUnitCount = *total->asInteger();
        m.completedUnitCount = *completed->asInteger();
    }
    switch (m.type) {
    case Type::Request:
        if (!m.payload) return vorn::makeUnexpected(invalid("request without payload"));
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
