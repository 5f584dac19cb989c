// What the configuration operations share: the request-class check. The
// daemon's configuration interface comes with the operation's context.
#pragma once

#include "Foundation/Coding.h"
#include "OrvelleKit/OVKError.h"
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
