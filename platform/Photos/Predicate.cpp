#include "Photos/Predicate.h"

#include "Photos/PhotoAsset.h"
#include "Photos/PhotosError.h"

#include <algorithm>
#include <array>
#include <span>
#include <cctype>
#include <charconv>

namespace vorn {

namespace {

enum class KeyType { Integer, Real, String };

struct Key {
    const char* name;
    KeyType type;
};

constexpr std::array kKeys{Key{"savedAssetType", KeyType::Integer}, Key{"creationDate", KeyType::Real},
                           Key{"uuid", KeyType::String}, Key{"pixelWidth", KeyType::Integer},
                           Key{"pixelHeight", KeyType::Integer}};
constexpr std::array kOperators{"==", "!=", "<=", ">=", "=", "<", ">"};

Error invalid(std::string_view format, const std::string& why) {
    return photosError(PhotosErrorCode::InvalidPredicate, "Invalid predicate \"" + std::string(format) + "\": " + why);
}

struct Scanner {
    std::string_view text;
    std::size_t at = 0;
    void skipSpace() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    bool done() {
        skipSpace();
        return at >= text.size();
    }
    std::string_view word() {
        skipSpace();
        std::size_t start = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
        return text.substr(start, at - start);
    }
    std::string_view oneOf(std::span<const char* const> options) {
        skipSpace();
        for (const char* o : options) {
            std::string_view option(o);
            if (text.substr(at, option.size()) == option) {
                at += option.size();
                return option;
            }
        }
        return {};
    }
};

std::optional<double> numberOf(const Value& v) {
    if (v.type() == ValueType::Integer) return double(*v.asInteger());
    if (v.type() == ValueType::Real) return *v.asReal();
    if (v.type() == ValueType::Date) return v.asDate()->timeIntervalSinceReferenceDate();
    return std::nullopt;
}

template <class T>
bool compare(const T& a, const std::string& op, const T& b) {
    if (op == "=" || op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
}

}  // namespace

Expected<Predicate> Predicate::make(std::string_view format, std::vector<Value> arguments) {
    Predicate predicate;
    predicate.format_ = std::string(format);
    Scanner scan{format};
    std::size_t nextArgument = 0;
    static constexpr std::array<const char*, 5> kPlaceholders{"%ld", "%d", "%i", "%@", "%f"};
    while (true) {
        std::string_view keyName = scan.word();
        auto key = std::find_if(kKeys.begin(), kKeys.end(), [&](const Key& k) { return keyName == k.name; });
        if (key == kKeys.end()) return makeUnexpected(invalid(format, "unknown key \"" + std::string(keyName) + "\""));
        std::string_view op = scan.oneOf(kOperators);
        if (op.empty()) return makeUnexpected(invalid(format, "expected a comparison after " + std::string(keyName)));
        Value value;
        std::string_view placeholder = scan.oneOf(kPlaceholders);
        if (!placeholder.empty()) {
            if (nextArgument >= arguments.size()) return makeUnexpected(invalid(format, "too few arguments"));
            value = arguments[nextArgument++];
            bool integral = placeholder != "%@" && placeholder != "%f";
            bool fits = key->type == KeyType::String
                            ? value.type() == ValueType::String && placeholder == "%@"
                            : (integral ? value.type() == ValueType::Integer : numberOf(value).has_value());
            if (!fits) return makeUnexpected(invalid(format, "argument does not fit " + std::string(keyName)));
            if (value.type() == ValueType::Date) value = Value(value.asDate()->timeIntervalSinceReferenceDate());
        } else {
            scan.skipSpace();
            std::int64_t literal = 0;
            const char* begin = format.data() + scan.at;
            auto [end, ec] = std::from_chars(begin, format.data() + format.size(), literal);
            if (ec != std::errc() || key->type == KeyType::String)
                return makeUnexpected(invalid(format, "expected a placeholder or an integer"));
            scan.at += static_cast<std::size_t>(end - begin);
            value = Value(literal);
        }
        std::string sqlOp = op == "==" ? "=" : std::string(op);
        if (!predicate.sql_.empty()) predicate.sql_ += " AND ";
        predicate.sql_ += std::string(key->name) + " " + sqlOp + " ?";
        predicate.bindings_.push_back(value);
        predicate.comparisons_.push_back({key->name, std::string(op), value});
        if (scan.done()) break;
        std::string_view conjunction = scan.word();
        if (conjunction != "AND" && conjunction != "and")
            return makeUnexpected(invalid(format, "expected AND"));
    }
    if (nextArgument != arguments.size()) return makeUnexpected(invalid(format, "too many arguments"));
    return predicate;
}

bool Predicate::evaluate(const PhotoAsset& asset) const {
    for (const auto& c : comparisons_) {
        bool ok;
        if (c.key == "uuid") {
            ok = compare(asset.uuid(), c.op, *c.value.asString());
        } else {
            double actual = c.key == "savedAssetType" ? double(asset.savedAssetType())
                            : c.key == "creationDate" ? asset.creationDate().timeIntervalSinceReferenceDate()
                            : c.key == "pixelWidth"   ? double(asset.pixelWidth())
                                                      : double(asset.pixelHeight());
            ok = compare(actual, c.op, *numberOf(c.value));
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace vorn
