// The launch service: opens an installed app and brings it to the front of
// the (simulated) scene layout. It never starts a program on the host.
//
//   DSOpenApplicationService::shared()->openApplication("com.quorvin.notes", options, [](std::optional<Error> e) { ... });
//
// Answers, as the device's service does: while the home screen is locked a
// request-denied service error over open error 7 ("locked"); while Tetherlock
// is active with a single-app restriction, any other app is denied with open
// error 1 under the service error; an app that is not installed, open error 4
// under the service error. The completion runs on the calling thread before
// the call returns. Thread-safe; shared() may be replaced (tests wrap it).
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class DSOpenApplicationService {
public:
    virtual ~DSOpenApplicationService() = default;
    static std::shared_ptr<DSOpenApplicationService> shared();
    static void setShared(std::shared_ptr<DSOpenApplicationService> service);  // none: the simulated service again

    virtual void openApplication(const std::string& bundleIdentifier, const Dictionary& options,
                                 std::function<void(std::optional<Error>)> completion);

    // The service's error with its reason underneath.
    static Error serviceError(long reason, const std::string& bundleIdentifier);
};

}  // namespace vorn
