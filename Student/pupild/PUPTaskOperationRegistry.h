// The naming rule from request class to operation class, as a registry that
// each operation's source file joins: a request class "OVK...Request" or
// "RKM...Request" is served by "PUP..." with its last "Request" replaced by
// "Operation" (RKMOpenURLRequest -> PUPOpenURLOperation), when an operation of
// that name has registered.
//
//   // PUPOpenURLOperation.cpp
//   PUP_REGISTER_TASK_OPERATION(PUPOpenURLOperation)
//
//   auto name = PUPTaskOperationRegistry::operationClassNameForRequestClassName("RKMOpenURLRequest");
//   auto entry = PUPTaskOperationRegistry::validationClassForRequest(request);   // nullptr: not served
//
// Registration is thread-safe and may run during static initialisation.
#pragma once

#include "PUPTaskOperationContext.h"
#include "PUPTaskOperationDelegate.h"

#include "Foundation/Coding.h"
#include "Foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class PUPTaskOperation;

class PUPTaskOperationRegistry {
public:
    struct OperationClass {
        std::string name;
        std::function<bool(const std::shared_ptr<vorn::Coding>&, std::optional<vorn::Error>&)> validateRequest;
        std::function<std::shared_ptr<PUPTaskOperation>(std::shared_ptr<vorn::Coding>,
                                                        std::shared_ptr<PUPTaskOperationContext>,
                                                        std::weak_ptr<PUPTaskOperationDelegate>)>
            make;
    };

    // The rule itself: none for a name that does not begin with "OVK" or "RKM"
    // and end with "Request".
    static std::optional<std::string> operationClassNameForRequestClassName(std::string_view requestClassName);
    static const OperationClass* operationClassNamed(std::string_view name);
    static const OperationClass* validationClassForRequest(const std::shared_ptr<vorn::Coding>& request);

    static bool registerOperationClass(OperationClass operationClass);
    template <class T> static bool registerClass(const char* name) {
        return registerOperationClass({name, &T::validateRequest,
                                       [name](std::shared_ptr<vorn::Coding> request,
                                              std::shared_ptr<PUPTaskOperationContext> context,
                                              std::weak_ptr<PUPTaskOperationDelegate> delegate) {
                                           auto operation = std::make_shared<T>(std::move(request), std::move(context),
                                                                                std::move(delegate));
                                           operation->setName(name);
                                           return std::static_pointer_cast<PUPTaskOperation>(operation);
                                       }});
    }
};

#define PUP_REGISTER_TASK_OPERATION(Class) \
    [[maybe_unused]] static const bool pup_registered_##Class = PUPTaskOperationRegistry::registerClass<Class>(#Class);
