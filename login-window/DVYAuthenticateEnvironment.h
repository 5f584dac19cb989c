// The device's situation when a login starts: a fixed snapshot that travels
// with the login from step to step.
#pragma once

class DVYAuthenticateEnvironment {
public:
    DVYAuthenticateEnvironment() = default;
    DVYAuthenticateEnvironment(bool deviceHasNetwork, bool isInternalBuild)
        : deviceHasNetwork_(deviceHasNetwork), isInternalBuild_(isInternalBuild) {}
    bool deviceHasNetwork() const { return deviceHasNetwork_; }
    bool isInternalBuild() const { return isInternalBuild_; }

private:
    bool deviceHasNetwork_ = false;
    bool isInternalBuild_ = false;
};
