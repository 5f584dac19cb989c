#include "Foundation/JSON.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace {

constexpr int kMaxDepth = 64;

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Expected<Value> parseDocument() {
        auto value = parseValue(0);
        if (!value) return value;
        skipSpace();
        if (pos_ != text_.size()) return fail("trailing characters");
        return value;
    }

private:
    std::unexpected<Error> fail(const char* what) const {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "Invalid JSON at offset %zu: %s", pos_, what);
        return makeUnexpected(Error(kJSONErrorDomain, 1, Dictionary{{kLocalizedDescriptionKey, buffer}}));
    }
    void skipSpace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool consume(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    Expected<Value> parseValue(int depth) {
        if (depth > kMaxDepth) return fail("nesting too deep");
        skipSpace();
        if (pos_ >= text_.size()) return fail("unexpected end");
        char c = text_[pos_];
        if (c == '{') return parseObject(depth);
        if (c == '[') return parseArray(depth);
        if (c == '"') {
            auto s = parseString();
            if (!s) return makeUnexpected(s.error());
            return Value(std::move(*s));
        }
        if (consume("true")) return Value(true);
        if (consume("false")) return Value(false);
        if (consume("null")) return Value();
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
        return fail("unexpected character");
    }

    Expected<Value> parseObject(int depth) {
        ++pos_;
        Dictionary dict;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return Value(std::move(dict));
        }
        while (true) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a key");
            auto key = parseString();
            if (!key) return makeUnexpected(key.error());
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected ':'");
            ++pos_;
            auto value = parseValue(depth + 1);
            if (!value) return value;
            dict.set(std::move(*key), std::move(*value));
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return Value(std::move(dict));
            }
            return fail("expected ',' or '}'");
        }
    }

    Expected<Value> parseArray(int depth) {
        ++pos_;
        Array array;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return Value(std::move(array));
        }
        while (true) {
            auto value = parseValue(depth + 1);
            if (!value) return value;
            array.push_back(std::move(*value));
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return Value(std::move(array));
            }
            return fail("expected ',' or ']'");
        }
    }

    static void appendUTF8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    bool readHex4(unsigned& out) {
        if (pos_ + 4 > text_.size()) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char h = text_[pos_++];
            out <<= 4;
            if (h >= '0' && h <= '9') out |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f') out |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') out |= unsigned(h - 'A' + 10);
            else return false;
        }
        return true;
    }

    Expected<std::string> parseString() {
        ++pos_;  // opening quote
        std::string out;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) break;
            char e = text_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = 0;
                if (!readHex4(cp)) return fail("bad \\u escape");
                if (cp >= 0xD800 && cp < 0xDC00) {
                    unsigned low = 0;
                    if (!consume("\\u") || !readHex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return fail("unpaired surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return fail("unpaired surrogate");
                }
                appendUTF8(out, cp);
                break;
            }
            default: return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }

    Expected<Value> parseNumber() {
        std::size_t start = pos_;
        bool integral = true;
        if (text_[pos_] == '-') ++pos_;
        auto digits = [&] {
            std::size_t s = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ > s;
        };
        if (!digits()) return fail("bad number");
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            integral = false;
            if (!digits()) return fail("bad number");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            integral = false;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) return fail("bad number");
        }
        std::string number(text_.substr(start, pos_ - start));
        if (integral) {
            errno = 0;
            char* end = nullptr;
            if (number[0] == '-') {
                long long v = std::strtoll(number.c_str(), &end, 10);
                if (errno == 0) return Value(v);
            } else {
                unsigned long long v = std::strtoull(number.c_str(), &end, 10);
                if (errno == 0 && v <= static_cast<unsigned long long>(INT64_MAX)) return Value(static_cast<long long>(v));
                // Larger unsigned values keep their bits, as the platform's unsigned numbers do.
                if (errno == 0) return Value(v);
            }
        }
        double d = std::strtod(number.c_str(), nullptr);
        if (!std::isfinite(d)) return fail("number out of range");
        return Value(d);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

void encodeString(std::string& out, std::string_view s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

void encodeReal(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    std::string text(buf);
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    out += text;
}

void encodeValue(std::string& out, const Value& value) {
    switch (value.type()) {
    case ValueType::Null: out += "null"; return;
    case ValueType::Boolean: out += *value.asBool() ? "true" : "false"; return;
    case ValueType::Integer: out += std::to_string(*value.asInteger()); return;
    case ValueType::Real: encodeReal(out, *value.asReal()); return;
    case ValueType::String: encodeString(out, *value.asString()); return;
    case ValueType::Data: out += "null"; return;
    case ValueType::Date: encodeReal(out, value.asDate()->timeIntervalSinceReferenceDate()); return;
    case ValueType::Array: {
        out += '[';
        bool first = true;
        for (const Value& v : *value.asArray()) {
            if (!first) out += ',';
            first = false;
            encodeValue(out, v);
        }
        out += ']';
        return;
    }
    case ValueType::Dictionary: {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : *value.asDictionary()) {
            if (!first) out += ',';
            first = false;
            encodeString(out, k);
            out += ':';
            encodeValue(out, v);
        }
        out += '}';
        return;
    }
    }
}

}  // namespace

Expected<Value> JSON::parse(std::string_view text) { return Parser(text).parseDocument(); }

std::string JSON::encode(const Value& value) {
    std::string out;
    encodeValue(out, value);
    return out;
}

void JSON::appendString(std::string& out, std::string_view text) { encodeString(out, text); }

}  // namespace vorn
