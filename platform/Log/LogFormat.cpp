#include "Log/LogFormat.h"

#include <cstdio>
#include <cstring>

namespace vorn {
namespace {

constexpr const char* kPrivate = "<private>";
constexpr const char* kNull = "(null)";
// Widths and precisions beyond this are clamped, so a hostile format cannot
// make one specifier allocate without bound.
constexpr int kMaxField = 1024;

enum class Privacy { Unspecified, Public, Private };
enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble };

struct Spec {
    Privacy privacy = Privacy::Unspecified;
    std::string flags;  // any of "-+ #0"
    int width = -1;
    int precision = -1;
    bool widthFromArgument = false;  // '*'
    bool precisionFromArgument = false;
    Length length = Length::None;
    char conversion = 0;
};

class Formatter {
public:
    Formatter(const LogArgument* args, std::size_t count, bool showPrivate, std::string& out)
        : args_(args), count_(count), showPrivate_(showPrivate), out_(out) {}

    void run(const char* format) {
        const char* p = format;
        while (*p) {
            const char* percent = std::strchr(p, '%');
            if (!percent) {
                out_.append(p);
                break;
            }
            out_.append(p, percent);
            Spec spec;
            const char* end = parse(percent + 1, spec);
            if (!end) {
                // Malformed: copy the text through as written.
                const char* stop = percent + 1;
                while (*stop && *stop != '%') ++stop;
                out_.append(percent, stop);
                p = stop;
                continue;
            }
            emit(spec);
            p = end;
        }
    }

private:
    // Parses the specifier after '%'; returns the position after it, or
    // nullptr when it is not a specifier we know.
    const char* parse(const char* p, Spec& spec) {
        if (*p == '{') {
            const char* close = std::strchr(p, '}');
            if (!close) return nullptr;
            parsePrivacy(std::string_view(p + 1, static_cast<std::size_t>(close - p - 1)), spec);
            p = close + 1;
        }
        while (*p && std::strchr("-+ #0", *p)) {
            if (spec.flags.find(*p) == std::string::npos) spec.flags.push_back(*p);
            ++p;
        }
        if (*p == '*') {
            spec.widthFromArgument = true;
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            spec.width = number(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                spec.precisionFromArgument = true;
                ++p;
            } else {
                spec.precision = number(p);
            }
        }
        p = parseLength(p, spec);
        if (!*p || !std::strchr("diuoxXfFeEgGaAcsp@%", *p)) return nullptr;
        spec.conversion = *p;
        return p + 1;
    }

    static void parsePrivacy(std::string_view text, Spec& spec) {
        // "{public}", "{private}" and lists such as "{public, bool}".
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t comma = text.find(',', start);
            if (comma == std::string_view::npos) comma = text.size();
            std::string_view word = text.substr(start, comma - start);
            while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
            while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
            if (word == "public") spec.privacy = Privacy::Public;
            if (word == "private") spec.privacy = Privacy::Private;
            start = comma + 1;
        }
    }

    static const char* parseLength(const char* p, Spec& spec) {
        switch (*p) {
        case 'h':
            if (p[1] == 'h') { spec.length = Length::Char; return p + 2; }
            spec.length = Length::Short;
            return p + 1;
        case 'l':
            if (p[1] == 'l') { spec.length = Length::LongLong; return p + 2; }
            spec.length = Length::Long;
            return p + 1;
        case 'q': spec.length = Length::LongLong; return p + 1;
        case 'z': spec.length = Length::Size; return p + 1;
        case 'j': spec.length = Length::Max; return p + 1;
        case 't': spec.length = Length::PtrDiff; return p + 1;
        case 'L': spec.length = Length::LongDouble; return p + 1;
        default: return p;
        }
    }

    static int number(const char*& p) {
        long value = 0;
        while (*p >= '0' && *p <= '9') {
            if (value <= kMaxField) value = value * 10 + (*p - '0');
            ++p;
        }
        return static_cast<int>(value > kMaxField ? kMaxField : value);
    }

    // Width and precision given as '*' take an argument each, as in printf.
    void takeStarArguments(Spec& spec) {
        if (spec.widthFromArgument) {
            std::int64_t v = starValue();
            if (v < 0) {
                // A negative width means left alignment.
                if (spec.flags.find('-') == std::string::npos) spec.flags.push_back('-');
                v = v == INT64_MIN ? kMaxField : -v;
            }
            spec.width = static_cast<int>(v > kMaxField ? kMaxField : v);
        }
        if (spec.precisionFromArgument) {
            std::int64_t v = starValue();
            spec.precision = v < 0 ? -1 : static_cast<int>(v > kMaxField ? kMaxField : v);
        }
    }

    std::int64_t starValue() {
        const LogArgument* arg = next();
        if (!arg || (arg->kind() != LogArgument::Kind::Signed && arg->kind() != LogArgument::Kind::Unsigned)) return 0;
        if (arg->kind() == LogArgument::Kind::Unsigned && arg->unsignedValue() > kMaxField) return kMaxField;
        return arg->signedValue();
    }

    const LogArgument* next() { return index_ < count_ ? &args_[index_++] : nullptr; }

    void emit(Spec spec) {
        takeStarArguments(spec);
        if (spec.conversion == '%') {
            out_.push_back('%');
            return;
        }
        const LogArgument* arg = next();
        if (!arg || arg->kind() == LogArgument::Kind::None) {
            out_.append(kNull);
            return;
        }
        if (isRedacted(spec, *arg)) {
            out_.append(kPrivate);
            return;
        }
        switch (spec.conversion) {
        case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
            integer(spec, *arg);
            return;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            real(spec, *arg);
            return;
        case 'c':
            character(spec, *arg);
            return;
        case 'p':
            pointer(spec, *arg);
            return;
        default:  // 's', '@'
            padded(spec, textOf(*arg), true);
            return;
        }
    }

    bool isRedacted(const Spec& spec, const LogArgument& arg) const {
        if (showPrivate_ || spec.privacy == Privacy::Public) return false;
        if (spec.privacy == Privacy::Private) return true;
        // Scalars are public by default; strings and objects are not.
        return arg.kind() == LogArgument::Kind::String || arg.kind() == LogArgument::Kind::Object;
    }

    static bool isNumber(const LogArgument& arg) {
        return arg.kind() == LogArgument::Kind::Signed || arg.kind() == LogArgument::Kind::Unsigned ||
               arg.kind() == LogArgument::Kind::Pointer;
    }

    // The printf fragment for flags, width and precision.
    static std::string prefix(const Spec& spec, bool withPrecision = true) {
        std::string f = "%" + spec.flags;
        if (spec.width >= 0) f += std::to_string(spec.width);
        if (withPrecision && spec.precision >= 0) f += "." + std::to_string(spec.precision);
        return f;
    }

    template <class T>
    void append(const std::string& fmt, T value) {
        char buffer[kMaxField * 2 + 64];
        int n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), value);
        if (n > 0) out_.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
    }

    void integer(const Spec& spec, const LogArgument& arg) {
        if (arg.kind() == LogArgument::Kind::Real) {
            // A real where an integer was asked for: show it as a real rather
            // than reinterpreting its bits.
            append(prefix(spec, false) + "g", arg.realValue());
            return;
        }
        if (!isNumber(arg)) {
            padded(spec, arg.text(), false);
            return;
        }
        const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
        if (isSigned) {
            std::int64_t v = arg.signedValue();
            if (spec.length == Length::Char) v = static_cast<signed char>(v);
            if (spec.length == Length::Short) v = static_cast<short>(v);
            append(prefix(spec) + "lld", static_cast<long long>(v));
            return;
        }
        std::uint64_t v = arg.unsignedValue();
        if (spec.length == Length::Char) v = static_cast<unsigned char>(v);
        else if (spec.length == Length::Short) v = static_cast<unsigned short>(v);
        else if (spec.length == Length::None && arg.kind() == LogArgument::Kind::Signed &&
                 arg.signedValue() < 0 && arg.signedValue() >= INT32_MIN)
            v = static_cast<std::uint32_t>(arg.signedValue());  // a negative int shown as unsigned int
        append(prefix(spec) + "ll" + spec.conversion, static_cast<unsigned long long>(v));
    }

    void real(const Spec& spec, const LogArgument& arg) {
        if (arg.kind() == LogArgument::Kind::String || arg.kind() == LogArgument::Kind::Object) {
            padded(spec, arg.text(), false);
            return;
        }
        double v = arg.kind() == LogArgument::Kind::Unsigned ? static_cast<double>(arg.unsignedValue()) : arg.realValue();
        append(prefix(spec) + spec.conversion, v);
    }

    void character(const Spec& spec, const LogArgument& arg) {
        if (!isNumber(arg)) {
            padded(spec, arg.text(), false);
            return;
        }
        const char c = static_cast<char>(arg.unsignedValue() & 0xff);
        padded(spec, c ? std::string(1, c) : std::string(), false);
    }

    void pointer(const Spec& spec, const LogArgument& arg) {
        if (!isNumber(arg)) {
            padded(spec, arg.text(), false);
            return;
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(arg.unsignedValue()));
        padded(spec, buffer, false);
    }

    // The text form of any argument, for %@ and %s.
    static std::string textOf(const LogArgument& arg) {
        char buffer[64];
        switch (arg.kind()) {
        case LogArgument::Kind::Signed:
            if (!arg.text().empty()) return arg.text();  // booleans read YES / NO
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(arg.signedValue()));
            return buffer;
        case LogArgument::Kind::Unsigned:
            std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(arg.unsignedValue()));
            return buffer;
        case LogArgument::Kind::Real:
            std::snprintf(buffer, sizeof buffer, "%g", arg.realValue());
            return buffer;
        case LogArgument::Kind::Pointer:
            std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(arg.unsignedValue()));
            return buffer;
        case LogArgument::Kind::String:
        case LogArgument::Kind::Object:
        case LogArgument::Kind::None:
            break;
        }
        return arg.text();
    }

    // Width pads, and for strings the precision cuts, as printf's %s does.
    void padded(const Spec& spec, std::string_view text, bool precisionCuts) {
        if (precisionCuts && spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision))
            text = text.substr(0, static_cast<std::size_t>(spec.precision));
        const std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
        const std::size_t pad = width > text.size() ? width - text.size() : 0;
        const bool left = spec.flags.find('-') != std::string::npos;
        if (!left) out_.append(pad, ' ');
        out_.append(text);
        if (left) out_.append(pad, ' ');
    }

    const LogArgument* args_;
    std::size_t count_;
    bool showPrivate_;
    std::size_t index_ = 0;
    std::string& out_;
};

}  // namespace

std::string formatLogMessage(const char* format, const LogArgument* args, std::size_t count, bool showPrivate) {
    std::string out;
    formatLogMessage(out, format, args, count, showPrivate);
    return out;
}

void formatLogMessage(std::string& out, const char* format, const LogArgument* args, std::size_t count, bool showPrivate) {
    out.clear();
    if (!format) {
        out = kNull;
        return;
    }
    Formatter(args, count, showPrivate, out).run(format);
}

}  // namespace vorn
