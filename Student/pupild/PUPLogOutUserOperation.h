// Serves RKMLogOutUserRequest: switches the device to the login window's user
// (the multi-user manager's switchToLoginUser) and ends once the switch has
// started. Needs a logged-in user (OrvelleKit 106); exclusive. Main thread.
#pragma once

#include "PUPTaskOperation.h"

class PUPLogOutUserOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;

private:
    void logoutDidCompleteWithError(std::optional<vorn::Error> error);
};
