// What the task operations share: the request-class and field checks. The
// daemon's configuration interface comes with the operation's context.
#pragma once

#include "Foundation/Coding.h"
#include "OrvelleKit/OVKError.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDTaskOperation.h"

#include <memory>

template <class Request>
bool PUPValidateRequestOfClass(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error,
                               vorn::Error wrongClass) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<Request>(request)) return true;
    error = std::move(wrongClass);
    return false;
}

// The class check, then one required field: `present(request)` false is Quendle
// error 2 naming `keyPath` ("request.groupIdentifier").
template <class Request, class Present>
bool PUPValidateRequestWithField(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error,
                                 vorn::Error wrongClass, Present present, const char* keyPath) {
    if (!PUPValidateRequestOfClass<Request>(request, error, std::move(wrongClass))) return false;
    if (present(static_cast<const Request&>(*request))) return true;
    error = QNDInvalidParameterError(keyPath);
    return false;
}
