// Serves RKMFetchScreenshotRequest: asks under the course's
// screen-observation permission, then fetches one screenshot of at most
// maxWidth x maxHeight pixels (each 1…8192, Quendle error 2
// "request.maxWidth"/"request.maxHeight") from OrvelleKit's screenshot
// service over a connection of its own. The daemon follows each finish to
// keep the session's teacher counted as observing.
#pragma once

#include "PUPTaskOperation.h"

class OVKScreenshotServiceConnection;

class PUPFetchScreenshotOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPFetchScreenshotOperation";
    static constexpr std::int64_t kMaximumSide = 8192;
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;
    void operationWillFinish() override;

private:
    void performRequest();

    std::shared_ptr<OVKScreenshotServiceConnection> connection_;
};
