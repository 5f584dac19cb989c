// Serves RKMManagementUnlockRequest by becoming exclusive, which cancels the
// running teacher's lock (its cancellation removes the lock screen). Another
// session's lock is not ended: OrvelleKit error 120 names the locking session.
#pragma once

#include "PUPTaskOperation.h"

class PUPManagementUnlockOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPManagementUnlockOperation";
    template <class... Args>
    explicit PUPManagementUnlockOperation(Args&&... args) : PUPTaskOperation(std::forward<Args>(args)...) {
        setName(kClassName);
    }
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;
};
