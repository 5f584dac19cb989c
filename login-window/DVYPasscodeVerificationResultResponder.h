// How the login flow answers a password that a screen took: a failure text
// (or none) for the screen to show, or a back-off the screen counts down.
// Called on the thread that ends the login.
#pragma once

#include <optional>
#include <string>

class DVYPasscodeVerificationResultResponder {
public:
    virtual ~DVYPasscodeVerificationResultResponder() = default;
    virtual void passcodeVerificationFailedWithErrorMessage(std::optional<std::string> message) = 0;
    virtual void startPasscodeVerificationBackoff(double seconds) = 0;
};
