// The host's side of one loaded plug-in, given to the plug-in with
// setPluginAgent: which bundle it is, and the way to ask for its own end.
#pragma once

#include <functional>
#include <string>

class DHLockScreenPluginAgent {
public:
    explicit DHLockScreenPluginAgent(std::string bundleName) : bundleName_(std::move(bundleName)) {}
    const std::string& bundleName() const { return bundleName_; }

private:
    std::string bundleName_;
};
