// Serves RKMAssignUserRequest at the login window: an unknown (or auxiliary)
// user is stored as an auxiliary user of the managed profile, the request's
// enrolled groups are added, and the login service is asked to choose the user
// in the class (an unknown beacon identifier goes as none): once for a profile
// user, up to six times one second apart for an auxiliary user. Success undims
// the screen. Without a user identifier the active student is cleared 3 s
// later, whatever the outcome. Exclusive; cancelling stops a scheduled retry and
// ends with Quendle error 404 at once.
//
// The auxiliary users are written only while the login window's user is
// current (OrvelleKit 105 otherwise, nothing written). Image URLs are kept only
// when https on a host the profile's own users' image URLs use; the password
// goes only to the login service. Main thread.
#pragma once

#include "PUPTaskOperation.h"

#include "Foundation/RunLoop.h"

class PUPAssignUserOperation : public PUPTaskOperation {
public:
    static constexpr double kRetryInterval = 1.0;
    static constexpr double kActiveStudentClearDelay = 3.0;
    static constexpr int kAuxiliaryUserRetries = 5;

    using PUPTaskOperation::PUPTaskOperation;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void exclusivityRequestDidComplete(std::optional<vorn::Error> error) override;

private:
    void assignUserWithRetriesLeft(int retries);
    void loginDidCompleteWithError(std::optional<vorn::Error> error);
    vorn::Dictionary auxiliaryUserDictionary() const;

    vorn::TimerHandle retryTimer_;
    bool clearScheduled_ = false;
};
