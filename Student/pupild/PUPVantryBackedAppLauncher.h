// Opens an app through PUPOpenAppUsingVantryOperation on OrvelleKit's
// background queue; the completion comes on the main thread with the
// launch's error, or none.
//
//   PUPVantryBackedAppLauncher().openBundleIdentifier("com.quorvin.notes", [](std::optional<vorn::Error> e) { ... });
#pragma once

#include "Foundation/Value.h"
#include "Foundation/Error.h"

#include <functional>
#include <optional>
#include <string>

class PUPVantryBackedAppLauncher {
public:
    using Completion = std::function<void(std::optional<vorn::Error>)>;
    void openBundleIdentifier(const std::string& bundleIdentifier, Completion completion);
    void openBundleIdentifier(const std::string& bundleIdentifier, std::optional<std::string> activityType,
                              std::optional<vorn::Data> activityData, Completion completion);
};
