#include "Log/LogFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

struct Thing {
    std::string description() const { return "<Thing 7>"; }
};

struct FormatCase {
    const char* name;
    const char* format;
    std::vector<LogArgument> args;
    bool showPrivate;
    std::string expected;
};

std::vector<FormatCase> formatCases() {
    const std::string text = "secret";
    return {
        // integers
        {"d", "%d", {42}, false, "42"},
        {"i_negative", "%i", {-7}, false, "-7"},
        {"u", "%u", {7u}, false, "7"},
        {"ld", "%ld", {-1234567890123L}, false, "-1234567890123"},
        {"lu", "%lu", {1234567890123UL}, false, "1234567890123"},
        {"lld_min", "%lld", {INT64_MIN}, false, "-9223372036854775808"},
        {"llu_max", "%llu", {UINT64_MAX}, false, "18446744073709551615"},
        {"zu", "%zu", {std::size_t{99}}, false, "99"},
        {"zd", "%zd", {static_cast<std::ptrdiff_t>(-99)}, false, "-99"},
        {"x", "%x", {255}, false, "ff"},
        {"X", "%X", {255}, false, "FF"},
        {"lx", "%lx", {0xabcdefUL}, false, "abcdef"},
        {"llx", "%llx", {0xdeadbeefcafeULL}, false, "deadbeefcafe"},
        {"llX", "%llX", {0xdeadbeefcafeULL}, false, "DEADBEEFCAFE"},
        {"x_negative_int_is_32_bit", "%x", {-1}, false, "ffffffff"},
        {"zero_padded_hex", "%02x%02X", {5, 0xab}, false, "05AB"},
        {"width", "[%5d]", {42}, false, "[   42]"},
        {"left_aligned", "[%-5d]", {42}, false, "[42   ]"},
        {"plus_flag", "%+d", {3}, false, "+3"},
        {"width_from_argument", "[%*d]", {4, 7}, false, "[   7]"},
        {"hhd_truncates", "%hhd", {300}, false, "44"},
        {"hu_truncates", "%hu", {65537}, false, "1"},
        {"bool_as_integer", "%d", {true}, false, "1"},
        // reals
        {"f", "%f", {1.5}, false, "1.500000"},
        {"lf", "%lf", {1.0}, false, "1.000000"},
        {"precision", "%.2f", {3.14159}, false, "3.14"},
        {"width_and_precision", "[%7.3f]", {2.0}, false, "[  2.000]"},
        {"zero_padded_real", "%08.3f", {-3.14159}, false, "-003.142"},
        {"g", "%g", {0.0001}, false, "0.0001"},
        {"float", "%.1f", {2.25f}, false, "2.2"},
        // characters, pointers, percent
        {"c", "%c%c", {'o', 'k'}, false, "ok"},
        {"p", "%p", {reinterpret_cast<const void*>(0x1234)}, false, "0x1234"},
        {"percent", "100%% done", {}, false, "100% done"},
        // privacy: strings and objects are private unless marked public
        {"object_private", "load %@", {text}, false, "load <private>"},
        {"object_public", "load %{public}@", {text}, false, "load secret"},
        {"object_private_shown", "load %@", {text}, true, "load secret"},
        {"string_private", "%s", {"abc"}, false, "<private>"},
        {"string_public", "%{public}s", {"abc"}, false, "abc"},
        {"describable_private", "%@", {Thing{}}, false, "<private>"},
        {"describable_public", "%{public}@", {Thing{}}, false, "<Thing 7>"},
        {"shared_object", "%{public}@", {std::make_shared<Thing>()}, false, "<Thing 7>"},
        {"null_shared_object", "%{public}@", {std::shared_ptr<Thing>()}, false, "(null)"},
        {"empty_optional", "%{public}@", {std::optional<int>()}, false, "(null)"},
        {"optional_value", "%{public}@", {std::optional<int>(5)}, false, "5"},
        {"scalar_public_by_default", "%@ %d", {5, 6}, false, "5 6"},
        {"bool_as_object", "%@", {false}, false, "NO"},
        {"scalar_forced_private", "%{private}d", {5}, false, "<private>"},
        {"scalar_forced_private_shown", "%{private}d", {5}, true, "5"},
        {"privacy_list", "%{public, name}@", {text}, false, "secret"},
        {"string_precision_cuts", "%{public}.3s", {"abcdef"}, false, "abc"},
        {"string_width_pads", "[%{public}-6s]", {"ab"}, false, "[ab    ]"},
        {"string_precision_from_argument", "%{public}.*s", {2, "abcdef"}, false, "ab"},
        {"redaction_ignores_width", "[%10s]", {"ab"}, false, "[<private>]"},
        // missing arguments
        {"missing", "%d and %@", {1}, false, "1 and (null)"},
        {"missing_public", "%{public}@", {}, false, "(null)"},
        {"percent_consumes_nothing", "%%%d", {3}, false, "%3"},
        // mismatched kinds print something sensible
        {"string_for_integer", "%{public}d", {"abc"}, false, "abc"},
        {"private_string_for_integer", "%d", {"abc"}, false, "<private>"},
        {"real_for_integer", "%d", {2.5}, false, "2.5"},
        {"integer_for_string", "%s", {42}, false, "42"},
        {"integer_for_real", "%.1f", {3}, false, "3.0"},
        {"unsigned_max_for_real", "%.0f", {UINT64_MAX}, false, "18446744073709551616"},
        {"string_for_pointer", "%{public}p", {"abc"}, false, "abc"},
        {"string_for_char", "%{public}c", {"abc"}, false, "abc"},
        {"pointer_for_object", "%@", {reinterpret_cast<const void*>(0xff)}, false, "0xff"},
        {"null_c_string", "%{public}s", {static_cast<const char*>(nullptr)}, false, "(null)"},
        // malformed specifiers are copied through
        {"unknown_conversion", "%y %d", {1}, false, "%y 1"},
        {"trailing_percent", "done %", {}, false, "done %"},
        {"unterminated_privacy", "%{public %d", {1}, false, "%{public 1"},
        {"length_without_conversion", "%ll", {1}, false, "%ll"},
        {"width_without_conversion", "%5", {1}, false, "%5"},
        {"huge_width_is_bounded", "%99999999999d", {1}, false, std::string(1023, ' ') + "1"},
        {"no_specifiers", "plain text", {1, 2}, false, "plain text"},
    };
}

void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.format << '"'; }

class LogFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(LogFormatTest, FormatsAsExpected) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatLogMessage(c.format, c.args.data(), c.args.size(), c.showPrivate), c.expected) << c.format;
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFormatTest, testing::ValuesIn(formatCases()),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(LogFormat, NullFormatPrintsNull) {
    EXPECT_EQ(formatLogMessage(nullptr, nullptr, 0, false), "(null)");
}

TEST(LogFormat, NeverReadsPastTheGivenCount) {
    // The array holds more values than the count allows the formatter to use.
    const LogArgument args[] = {LogArgument(1), LogArgument(2)};
    EXPECT_EQ(formatLogMessage("%d %d", args, 1, false), "1 (null)");
}

}  // namespace
}  // namespace vorn
