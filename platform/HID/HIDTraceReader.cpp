#include "HID/HIDTraceReader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

namespace vorn {

namespace {

using Json = nlohmann::json;

Error traceError(HIDTraceReader::ErrorCode code, const std::string& reason) {
    return Error(kHIDTraceErrorDomain, code, Dictionary{{kLocalizedDescriptionKey, Value(reason)}});
}

// Each reader answers an error text, empty on success.
std::string readInteger(const Json& object, const char* key, std::int64_t min, std::int64_t max, bool required,
                        std::int64_t& out) {
    auto it = object.find(key);
    if (it == object.end()) return required ? std::string("missing \"") + key + "\"" : std::string();
    if (it->is_number_integer()) {
        if (it->is_number_unsigned()) {
            auto u = it->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(max)) return std::string("\"") + key + "\" is out of range";
            out = static_cast<std::int64_t>(u);
        } else {
            out = it->get<std::int64_t>();
        }
        if (out < min || out > max) return std::string("\"") + key + "\" is out of range";
        return {};
    }
    return std::string("\"") + key + "\" is not an integer";
}

std::string readReal(const Json& object, const char* key, bool required, double& out) {
    auto it = object.find(key);
    if (it == object.end()) return required ? std::string("missing \"") + key + "\"" : std::string();
    if (!it->is_number()) return std::string("\"") + key + "\" is not a number";
    out = it->get<double>();
    if (!std::isfinite(out)) return std::string("\"") + key + "\" is not finite";
    return {};
}

std::string readTransducer(const Json& contact, std::int64_t& out) {
    auto it = contact.find("type");
    if (it == contact.end()) {
        out = static_cast<std::int64_t>(HIDTransducerType::Finger);
        return {};
    }
    if (it->is_string()) {
        const auto& name = it->get_ref<const std::string&>();
        if (name == "finger") out = static_cast<std::int64_t>(HIDTransducerType::Finger);
        else if (name == "palm" || name == "hand") out = static_cast<std::int64_t>(HIDTransducerType::Hand);
        else if (name == "stylus") out = static_cast<std::int64_t>(HIDTransducerType::Stylus);
        else if (name == "puck") out = static_cast<std::int64_t>(HIDTransducerType::Puck);
        else return "unknown contact type \"" + name + "\"";
        return {};
    }
    return readInteger(contact, "type", 0, 255, true, out);
}

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

}  // namespace

bool HIDTraceReader::isIgnorable(std::string_view line) {
    for (char c : line) {
        if (c == '#') return true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

Expected<std::shared_ptr<HIDEvent>> HIDTraceReader::parseFrame(std::string_view line) {
    Json root = Json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return makeUnexpected(traceError(Malformed, "not a JSON object"));
    if (!root.is_object()) return makeUnexpected(traceError(WrongType, "a frame must be a JSON object"));

    std::int64_t t = 0;
    if (auto why = readInteger(root, "t", 0, std::numeric_limits<std::int64_t>::max(), true, t); !why.empty())
        return makeUnexpected(traceError(root.contains("t") ? WrongType : MissingField, why));
    auto contacts = root.find("contacts");
    if (contacts == root.end()) return makeUnexpected(traceError(MissingField, "missing \"contacts\""));
    if (!contacts->is_array()) return makeUnexpected(traceError(WrongType, "\"contacts\" is not an array"));
    if (contacts->size() > kMaxContacts)
        return makeUnexpected(traceError(TooLarge, "more than " + std::to_string(kMaxContacts) + " contacts"));
    std::int64_t count = -1;
    if (auto why = readInteger(root, "count", 0, kInt32Max, false, count); !why.empty())
        return makeUnexpected(traceError(WrongType, why));
    if (count >= 0 && static_cast<std::size_t>(count) != contacts->size())
        return makeUnexpected(traceError(WrongCount, "\"count\" is " + std::to_string(count) + " but " +
                                                         std::to_string(contacts->size()) + " contacts follow"));

    auto frame = HIDEvent::digitizerEvent(static_cast<std::uint64_t>(t), HIDTransducerType::Hand);
    std::int64_t sender = 0;
    if (auto why = readInteger(root, "sender", 0, std::numeric_limits<std::int64_t>::max(), false, sender);
        !why.empty())
        return makeUnexpected(traceError(WrongType, why));
    frame->setSenderID(static_cast<std::uint64_t>(sender));

    std::int64_t maskOfContacts = 0;
    bool anyTouching = false;
    std::size_t position = 0;
    for (const Json& c : *contacts) {
        auto fail = [&](ErrorCode code, const std::string& why) {
            return makeUnexpected(traceError(code, "contact " + std::to_string(position) + ": " + why));
        };
        if (!c.is_object()) return fail(WrongType, "not a JSON object");
        std::int64_t index = 0, touch = 0, type = 0, identity = 0, range = 0, mask = 0;
        double x = 0, y = 0;
        std::string why;
        if (!(why = readInteger(c, "index", kInt32Min, kInt32Max, true, index)).empty() ||
            !(why = readReal(c, "x", true, x)).empty() || !(why = readReal(c, "y", true, y)).empty() ||
            !(why = readInteger(c, "touch", kInt32Min, kInt32Max, true, touch)).empty() ||
            !(why = readTransducer(c, type)).empty())
            return fail(why.rfind("missing", 0) == 0 ? MissingField : WrongType, why);
        identity = index + 2;
        range = touch;
        if (!(why = readInteger(c, "identity", kInt32Min, kInt32Max, false, identity)).empty() ||
            !(why = readInteger(c, "range", kInt32Min, kInt32Max, false, range)).empty() ||
            !(why = readInteger(c, "mask", kInt32Min, kInt32Max, false, mask)).empty())
            return fail(WrongType, why);

        double pressure = 0, attitude = 0;
        std::int64_t willUpdate = 0, didUpdate = 0, estimated = 0, generation = 0;
        if (!(why = readReal(c, "pressure", false, pressure)).empty() ||
            !(why = readReal(c, "attitude", false, attitude)).empty() ||
            !(why = readInteger(c, "willUpdate", kInt32Min, kInt32Max, false, willUpdate)).empty() ||
            !(why = readInteger(c, "didUpdate", kInt32Min, kInt32Max, false, didUpdate)).empty() ||
            !(why = readInteger(c, "estimated", kInt32Min, kInt32Max, false, estimated)).empty() ||
            !(why = readInteger(c, "generation", 0, std::numeric_limits<std::int64_t>::max(), false, generation)).empty())
            return fail(WrongType, why);

        auto child = HIDEvent::digitizerEvent(static_cast<std::uint64_t>(t), static_cast<HIDTransducerType>(type));
        if (c.contains("pressure")) child->setDoubleValue(pressure, HIDField::DigitizerPressure);
        if (c.contains("attitude")) child->setDoubleValue(attitude, HIDField::DigitizerAttitude);
        if (c.contains("willUpdate")) child->setIntegerValue(willUpdate, HIDField::DigitizerWillUpdateMask);
        if (c.contains("didUpdate")) child->setIntegerValue(didUpdate, HIDField::DigitizerDidUpdateMask);
        if (c.contains("estimated")) child->setIntegerValue(estimated, HIDField::DigitizerEstimatedMask);
        if (c.contains("generation")) child->setIntegerValue(generation, HIDField::DigitizerGenerationCount);
        child->setSenderID(frame->senderID());
        child->setIntegerValue(index, HIDField::DigitizerIndex);
        child->setIntegerValue(identity, HIDField::DigitizerIdentity);
        child->setDoubleValue(x, HIDField::DigitizerX);
        child->setDoubleValue(y, HIDField::DigitizerY);
        child->setIntegerValue(touch, HIDField::DigitizerTouch);
        child->setIntegerValue(range, HIDField::DigitizerRange);
        child->setIntegerValue(mask, HIDField::DigitizerEventMask);
        frame->appendEvent(std::move(child));
        maskOfContacts |= mask;
        anyTouching = anyTouching || touch != 0;
        ++position;
    }

    std::int64_t buttons = 0, mask = maskOfContacts, touch = anyTouching ? 1 : 0;
    double x = 0, y = 0;
    std::string why;
    if (!(why = readInteger(root, "buttons", 0, kInt32Max, false, buttons)).empty() ||
        !(why = readInteger(root, "mask", kInt32Min, kInt32Max, false, mask)).empty() ||
        !(why = readInteger(root, "touch", kInt32Min, kInt32Max, false, touch)).empty() ||
        !(why = readReal(root, "x", false, x)).empty() || !(why = readReal(root, "y", false, y)).empty())
        return makeUnexpected(traceError(WrongType, why));
    frame->setIntegerValue(buttons, HIDField::DigitizerButtonMask);
    frame->setIntegerValue(mask, HIDField::DigitizerEventMask);
    frame->setIntegerValue(touch, HIDField::DigitizerTouch);
    frame->setIntegerValue(touch, HIDField::DigitizerRange);
    frame->setDoubleValue(x, HIDField::DigitizerX);
    frame->setDoubleValue(y, HIDField::DigitizerY);
    return frame;
}

namespace {

std::string readHex(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    int high = -1;
    for (char ch : text) {
        if (ch == ' ' || ch == '\t') {
            if (high >= 0) return "\"data\" has an odd hex digit";
            continue;
        }
        int v = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                                                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
        if (v < 0) return "\"data\" is not hex bytes";
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
            if (out.size() > HIDTraceReader::kMaxPayload) return "\"data\" is too long";
        }
    }
    if (high >= 0) return "\"data\" has an odd hex digit";
    return {};
}

Error lineError(HIDTraceReader::ErrorCode code, const std::string& why) { return traceError(code, why); }

}  // namespace

Expected<HIDTraceRecord> HIDTraceReader::parseLine(std::string_view line) {
    Json root = Json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return makeUnexpected(lineError(Malformed, "not a JSON object"));
    if (!root.is_object()) return makeUnexpected(lineError(WrongType, "a line must be a JSON object"));
    std::int64_t t = 0;
    if (auto why = readInteger(root, "t", 0, std::numeric_limits<std::int64_t>::max(), true, t); !why.empty())
        return makeUnexpected(lineError(root.contains("t") ? WrongType : MissingField, why));
    HIDTraceRecord record;
    record.timestamp = static_cast<std::uint64_t>(t);
    if (auto it = root.find("service"); it != root.end()) {
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
            return makeUnexpected(lineError(WrongType, "\"service\" is not a name"));
        record.service = it->get<std::string>();
    }
    const std::pair<const char*, HIDTraceRecord::Kind> serviceLines[] = {
        {"register", HIDTraceRecord::Kind::Register},
        {"unregister", HIDTraceRecord::Kind::Unregister},
        {"vanish", HIDTraceRecord::Kind::Vanish}};
    for (const auto& [key, kind] : serviceLines) {
        auto it = root.find(key);
        if (it == root.end()) continue;
        if (!it->is_string() || it->get_ref<const std::string&>().empty())
            return makeUnexpected(lineError(WrongType, std::string("\"") + key + "\" is not a service name"));
        record.kind = kind;
        record.service = it->get<std::string>();
        return record;
    }
    if (auto it = root.find("vendor"); it != root.end()) {
        if (!it->is_object()) return makeUnexpected(lineError(WrongType, "\"vendor\" is not an object"));
        std::int64_t page = 0, usage = 0, version = 0;
        std::string why;
        if (!(why = readInteger(*it, "page", 0, 0xFFFF, true, page)).empty() ||
            !(why = readInteger(*it, "usage", 0, 0xFFFF, true, usage)).empty() ||
            !(why = readInteger(*it, "version", 0, kInt32Max, false, version)).empty())
            return makeUnexpected(lineError(why.rfind("missing", 0) == 0 ? MissingField : WrongType, "vendor: " + why));
        std::vector<std::uint8_t> bytes;
        if (auto d = it->find("data"); d != it->end()) {
            if (!d->is_string()) return makeUnexpected(lineError(WrongType, "vendor: \"data\" is not a string"));
            if (auto bad = readHex(d->get<std::string>(), bytes); !bad.empty())
                return makeUnexpected(lineError(bad.find("long") != std::string::npos ? TooLarge : WrongType, "vendor: " + bad));
        }
        record.event = HIDEvent::vendorDefinedEvent(record.timestamp, static_cast<std::uint32_t>(page),
                                                    static_cast<std::uint32_t>(usage), static_cast<std::uint32_t>(version),
                                                    bytes.data(), bytes.size());
        return record;
    }
    if (auto it = root.find("keyboard"); it != root.end()) {
        if (!it->is_object()) return makeUnexpected(lineError(WrongType, "\"keyboard\" is not an object"));
        std::int64_t page = 0, usage = 0, down = 0;
        std::string why;
        if (!(why = readInteger(*it, "page", 0, 0xFFFF, true, page)).empty() ||
            !(why = readInteger(*it, "usage", 0, 0xFFFF, true, usage)).empty() ||
            !(why = readInteger(*it, "down", 0, 1, true, down)).empty())
            return makeUnexpected(lineError(why.rfind("missing", 0) == 0 ? MissingField : WrongType, "keyboard: " + why));
        record.event = HIDEvent::keyboardEvent(record.timestamp, static_cast<std::uint32_t>(page),
                                               static_cast<std::uint32_t>(usage), down != 0);
        return record;
    }
    auto frame = parseFrame(line);
    if (!frame) return makeUnexpected(frame.error());
    record.event = *frame;
    return record;
}

std::string HIDTraceReader::formatLine(const HIDTraceRecord& record) {
    Json root = Json::object();
    root["t"] = record.timestamp;
    switch (record.kind) {
    case HIDTraceRecord::Kind::Register: root["register"] = record.service; return root.dump();
    case HIDTraceRecord::Kind::Unregister: root["unregister"] = record.service; return root.dump();
    case HIDTraceRecord::Kind::Vanish: root["vanish"] = record.service; return root.dump();
    case HIDTraceRecord::Kind::Event: break;
    }
    if (!record.event) return root.dump();
    const HIDEvent& e = *record.event;
    if (e.type() == HIDEventType::VendorDefined) {
        Json v = Json::object();
        v["page"] = e.integerValueForField(HIDField::VendorDefinedUsagePage);
        v["usage"] = e.integerValueForField(HIDField::VendorDefinedUsage);
        v["version"] = e.integerValueForField(HIDField::VendorDefinedVersion);
        std::string hex;
        char b[4];
        for (std::int64_t i = 0; i < e.vendorDefinedDataLength(); ++i) {
            std::snprintf(b, sizeof b, i ? " %02x" : "%02x", e.vendorDefinedData()[i]);
            hex += b;
        }
        v["data"] = hex;
        root["vendor"] = std::move(v);
    } else if (e.type() == HIDEventType::Keyboard) {
        root["keyboard"] = Json{{"page", e.integerValueForField(HIDField::KeyboardUsagePage)},
                                {"usage", e.integerValueForField(HIDField::KeyboardUsage)},
                                {"down", e.integerValueForField(HIDField::KeyboardDown)}};
    } else {
        root = Json::parse(formatFrame(e));
    }
    if (!record.service.empty()) root["service"] = record.service;
    return root.dump();
}

std::string HIDTraceReader::formatFrame(const HIDEvent& frame) {
    Json root = Json::object();
    root["t"] = frame.timestamp();
    if (frame.senderID()) root["sender"] = frame.senderID();
    root["buttons"] = frame.integerValueForField(HIDField::DigitizerButtonMask);
    root["mask"] = frame.integerValueForField(HIDField::DigitizerEventMask);
    root["touch"] = frame.integerValueForField(HIDField::DigitizerTouch);
    root["x"] = frame.doubleValueForField(HIDField::DigitizerX);
    root["y"] = frame.doubleValueForField(HIDField::DigitizerY);
    Json contacts = Json::array();
    for (const auto& child : frame.children()) {
        Json c = Json::object();
        c["index"] = child->integerValueForField(HIDField::DigitizerIndex);
        auto type = child->integerValueForField(HIDField::DigitizerType);
        if (type == static_cast<std::int64_t>(HIDTransducerType::Finger)) c["type"] = "finger";
        else if (type == static_cast<std::int64_t>(HIDTransducerType::Hand)) c["type"] = "palm";
        else if (type == static_cast<std::int64_t>(HIDTransducerType::Stylus)) c["type"] = "stylus";
        else c["type"] = type;
        if (child->hasField(HIDField::DigitizerPressure)) c["pressure"] = child->doubleValueForField(HIDField::DigitizerPressure);
        if (child->hasField(HIDField::DigitizerAttitude)) c["attitude"] = child->doubleValueForField(HIDField::DigitizerAttitude);
        const std::pair<const char*, HIDEventField> masks[] = {{"willUpdate", HIDField::DigitizerWillUpdateMask},
                                                               {"didUpdate", HIDField::DigitizerDidUpdateMask},
                                                               {"estimated", HIDField::DigitizerEstimatedMask},
                                                               {"generation", HIDField::DigitizerGenerationCount}};
        for (const auto& [key, field] : masks)
            if (child->hasField(field)) c[key] = child->integerValueForField(field);
        c["x"] = child->doubleValueForField(HIDField::DigitizerX);
        c["y"] = child->doubleValueForField(HIDField::DigitizerY);
        c["touch"] = child->integerValueForField(HIDField::DigitizerTouch);
        c["mask"] = child->integerValueForField(HIDField::DigitizerEventMask);
        if (child->integerValueForField(HIDField::DigitizerIdentity) !=
            child->integerValueForField(HIDField::DigitizerIndex) + 2)
            c["identity"] = child->integerValueForField(HIDField::DigitizerIdentity);
        contacts.push_back(std::move(c));
    }
    root["contacts"] = std::move(contacts);
    return root.dump();
}

}  // namespace vorn
