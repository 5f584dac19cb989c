// The base of every request a task session carries: its class name begins with
// "OVK" or "RKM" and ends with "Request" (the daemon finds the serving operation
// from that name). Declare one with its fields, and register it so a side can
// decode it:
//
//   class OVKFetchCoursesRequest final : public OVKRequest {
//       OVK_CODING_FIELDS(OVKFetchCoursesRequest,
//           (std::vector<RKMControlGroupIdentifier>, courseIdentifiers, setCourseIdentifiers))
//   };
//   OVK_REGISTER_REQUEST(OVKFetchCoursesRequest)     // at namespace scope; checks the name at compile time
//
//   auto classes = OVKRequest::registeredClasses();  // vorn::CodingClasses of every registered request
//
// Registration is thread-safe and may happen during static initialisation.
#pragma once

#include "OrvelleKit/OVKCodingFields.h"

#include <string_view>

class OVKRequest : public vorn::Coding {
public:
    static constexpr bool isValidRequestClassName(std::string_view name) {
        constexpr std::string_view suffix = "Request";
        return name.size() > 3 + suffix.size() && (name.starts_with("OVK") || name.starts_with("RKM")) &&
               name.ends_with(suffix);
    }

    static vorn::CodingClasses registeredClasses();
    static bool registerClass(std::string name, vorn::CodingFactory factory);
    template <class T> static bool registerClass() {
        return registerClass(T::kClassName, &vorn::KeyedUnarchiver::make<T>);
    }
};

#define OVK_REGISTER_REQUEST(Class)                                                     \
    static_assert(std::is_base_of_v<OVKRequest, Class>, #Class " is not an OVKRequest"); \
    static_assert(OVKRequest::isValidRequestClassName(#Class),                           \
                  #Class ": request names begin with OVK or RKM and end with Request");  \
    inline const bool ovk_registered_##Class = OVKRequest::registerClass<Class>();
