// Serves OVKPauseMediaRequest: after the join question (no feature), sends the
// media remote's Pause command; a refused command is OrvelleKit error 119.
#pragma once

#include "PUPTaskOperation.h"

class PUPPauseMediaOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPPauseMediaOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;
};
