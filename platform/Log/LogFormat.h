// The argument side of log formatting: each argument is captured by type so
// the formatter can check it against its specifier and redact it.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vorn {

template <class T>
concept Describable = requires(const T& t) {
    { t.description() } -> std::convertible_to<std::string>;
};

class LogArgument {
public:
    enum class Kind { None, Signed, Unsigned, Real, String, Object, Pointer };

    LogArgument() = default;
    template <std::signed_integral T>
    LogArgument(T v) : kind_(Kind::Signed), i_(v) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    LogArgument(T v) : kind_(Kind::Unsigned), u_(v) {}
    LogArgument(bool v) : kind_(Kind::Signed), i_(v ? 1 : 0), text_(v ? "YES" : "NO") {}
    LogArgument(char v) : kind_(Kind::Signed), i_(v) {}
    LogArgument(double v) : kind_(Kind::Real), d_(v) {}
    LogArgument(float v) : kind_(Kind::Real), d_(v) {}
    LogArgument(const char* s) : kind_(Kind::String), text_(s ? s : "(null)") {}
    LogArgument(const std::string& s) : kind_(Kind::String), text_(s) {}
    LogArgument(std::string_view s) : kind_(Kind::String), text_(s) {}
    template <Describable T>
    LogArgument(const T& v) : kind_(Kind::Object), text_(v.description()) {}
    template <Describable T>
    LogArgument(const std::shared_ptr<T>& v) : kind_(Kind::Object), text_(v ? std::string(v->description()) : "(null)") {}
    template <class T>
    LogArgument(const std::optional<T>& v) : LogArgument(v ? LogArgument(*v) : LogArgument("(null)")) {}
    LogArgument(const void* p) : kind_(Kind::Pointer), u_(reinterpret_cast<std::uintptr_t>(p)) {}
    LogArgument(std::nullptr_t) : kind_(Kind::String), text_("(null)") {}

    Kind kind() const { return kind_; }
    std::int64_t signedValue() const { return kind_ == Kind::Unsigned ? static_cast<std::int64_t>(u_) : i_; }
    std::uint64_t unsignedValue() const { return kind_ == Kind::Signed ? static_cast<std::uint64_t>(i_) : u_; }
    double realValue() const { return kind_ == Kind::Real ? d_ : static_cast<double>(signedValue()); }
    const std::string& text() const { return text_; }

private:
    Kind kind_ = Kind::None;
    std::int64_t i_ = 0;
    std::uint64_t u_ = 0;
    double d_ = 0.0;
    std::string text_;
};

// Formats `format` with `args`; values not marked {public} become "<private>"
// unless `showPrivate`. Missing arguments print "(null)"; never reads past count.
std::string formatLogMessage(const char* format, const LogArgument* args, std::size_t count, bool showPrivate);
// The same into `out` (cleared first), which keeps its capacity: a caller that
// reuses one string formats without allocating.
void formatLogMessage(std::string& out, const char* format, const LogArgument* args, std::size_t count, bool showPrivate);

}  // namespace vorn
