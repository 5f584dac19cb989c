// JSON forms of the instructor tool: requests written as a class name and a
// JSON object of fields, and archived results, errors and notifications
// printed as JSON.
//
//   RKMOpenURLRequest {"url": "https://example.org/", "lockInApp": true}
//   OVKFetchCoursesRequest {"courseIdentifier": {"$class": "RKMControlGroupIdentifier", "stringValue": "…:0007"}}
//
// In field values, {"$class": "Name", ...} is a nested object, {"$data": "<base64>"}
// binary data and {"$date": <seconds since 2001-01-01>} a date; everything else
// is the plain value it looks like.
#pragma once

#include "Foundation/Coding.h"
#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace instructor {

// A request (or nested object) of any class, archived from its JSON fields.
class JSONObject : public vorn::Coding {
public:
    static vorn::Expected<std::shared_ptr<JSONObject>> make(std::string className, const nlohmann::json& fields);
    std::string className() const override { return className_; }
    void encodeWithCoder(vorn::KeyedArchiver& coder) const override;

private:
    struct Field {
        std::string key;
        vorn::Value value;                                  // a plain value, or
        std::shared_ptr<JSONObject> object;                 // one object, or
        std::vector<std::shared_ptr<JSONObject>> objects;   // an array of objects
        bool isObjects = false;
    };
    std::string className_;
    std::vector<Field> fields_;
};

// "ClassName" or "ClassName {json}"; a class name that is not a request name is refused.
vorn::Expected<std::shared_ptr<JSONObject>> parseRequestLine(std::string_view line);

nlohmann::json jsonFromValue(const vorn::Value& value);
// Plain JSON (no objects) as a property-list value.
vorn::Expected<vorn::Value> plainValueFromJSONText(std::string_view text);
nlohmann::json jsonFromError(const vorn::Error& error);
// The root of a keyed archive as JSON ({"$class": …, fields…} for an object).
vorn::Expected<nlohmann::json> jsonFromArchive(const vorn::Data& archive);

}  // namespace instructor
