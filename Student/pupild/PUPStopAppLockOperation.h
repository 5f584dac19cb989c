// Serves RKMStopAppLockRequest by becoming exclusive: the running app lock is
// cancelled and this operation ends once it has finished (Tetherlock ended or
// its 10 s passed). Another session's lock is not ended (OrvelleKit 120).
#pragma once

#include "PUPTaskOperation.h"

class PUPStopAppLockOperation : public PUPTaskOperation {
public:
    static constexpr const char* kClassName = "PUPStopAppLockOperation";
    template <class... Args>
    explicit PUPStopAppLockOperation(Args&&... args) : PUPTaskOperation(std::forward<Args>(args)...) {
        setName(kClassName);
    }
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;
};
