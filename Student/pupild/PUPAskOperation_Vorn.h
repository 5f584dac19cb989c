// The ask operation's prompts on Vorn: "Join <course>?" with "Join" and
// "Not Now", and the permission question with "Deny", "Allow" and
// "Always Allow"; both stay on screen across lock and unlock, at the plain
// alert level, with no time-out.
#pragma once

#include "PUPAskOperation.h"

class PUPAskOperation_Vorn : public PUPAskOperation {
public:
    template <class... Args>
    explicit PUPAskOperation_Vorn(Args&&... args) : PUPAskOperation(std::forward<Args>(args)...) {
        setName("PUPAskOperation_Vorn");
    }

protected:
    vorn::Dictionary joinClassPromptOptions() const override;
    std::uint64_t joinClassPromptFlags() const override;
    bool handleJoinClassPromptResponse(std::uint64_t response) override;
    vorn::Dictionary askPermissionPromptOptions() const override;
    std::uint64_t askPermissionPromptFlags() const override;
    bool handleAskPermissionPromptResponse(std::uint64_t response) override;
};
