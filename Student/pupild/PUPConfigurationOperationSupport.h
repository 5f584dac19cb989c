// What the configuration operations share: the request-class check and the
// daemon's configuration interface (or, without a daemon, the same calls on
// the operation's configuration manager).
#pragma once

#include "OVKPupilDaemonKIPInterface.h"
#include "PUPConfigurationManager.h"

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

class PUPConfigurationOperationSupport {
public:
    // The daemon when one runs, else a stand-in over the manager with the daemon's behaviour.
    static std::shared_ptr<OVKPupilDaemonKIPInterface> configurationInterface(
        const std::shared_ptr<PUPConfigurationManager>& manager);
};
