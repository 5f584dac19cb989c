// Compact JSON text to and from property-list values: small records kept in
// metadata, and the JSON lines that tools print and read.
//
//   auto value = JSON::parse(R"({"numberOfFailures":2})");   // Expected<Value>
//   std::string text = JSON::encode(Dictionary{{"a", 1}});   // {"a":1}
//
// Objects become Dictionary, arrays Array, integral numbers Integer, other
// numbers Real. Nesting deeper than 64 levels and trailing text are errors.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <string>
#include <string_view>

namespace vorn {

class JSON {
public:
    static Expected<Value> parse(std::string_view text);
    // Dates are written as seconds since the reference date; data is not
    // representable and is written as null.
    static std::string encode(const Value& value);
    // Appends `text` as a quoted JSON string, for writers with layouts of their own.
    static void appendString(std::string& out, std::string_view text);
};

inline constexpr const char* kJSONErrorDomain = "com.quorvin.json";

}  // namespace vorn
