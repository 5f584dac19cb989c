// The base of every result a task operation ends with: its class name ends
// with "ResultObject". Declared and registered like requests:
//
//   class OVKFetchCoursesResultObject final : public OVKResultObject {
//       OVK_CODING_FIELDS(OVKFetchCoursesResultObject,
//           (std::vector<std::shared_ptr<OVKCourse>>, courses, setCourses))
//   };
//   OVK_REGISTER_RESULT(OVKFetchCoursesResultObject)
//
//   auto classes = OVKResultObject::registeredClasses();
#pragma once

#include "OrvelleKit/OVKCodingFields.h"

#include <string_view>

class OVKResultObject : public vorn::Coding {
public:
    static constexpr bool isValidResultClassName(std::string_view name) {
        constexpr std::string_view suffix = "ResultObject";
        return name.size() > suffix.size() && name.ends_with(suffix);
    }

    static vorn::CodingClasses registeredClasses();
    static bool registerClass(std::string name, vorn::CodingFactory factory);
    template <class T> static bool registerClass() {
        return registerClass(T::kClassName, &vorn::KeyedUnarchiver::make<T>);
    }
};

#define OVK_REGISTER_RESULT(Class)                                                                 \
    static_assert(std::is_base_of_v<OVKResultObject, Class>, #Class " is not an OVKResultObject");   \
    static_assert(OVKResultObject::isValidResultClassName(#Class), #Class ": result names end with ResultObject"); \
    inline const bool ovk_registered_##Class = OVKResultObject::registerClass<Class>();
