// Serves RKMSetVolumeRequest: after the join question (no feature), and unless
// the Narrix screen reader is on (OrvelleKit error 21), sets the "Audio/Video"
// volume; 0.0 runs a mute operation instead, so an unmute can bring the volume
// back. The volume must be a finite number in [0, 1] (Quendle error 2
// "request.volume").
#pragma once

#include "PUPTaskOperation.h"

class PUPSetVolumeOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPSetVolumeOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;

private:
    void performRequest();
    void performMute();
    void muteOperationDidFinish(QNDOperation& muteOperation);

    std::shared_ptr<QNDOperation> muteOperation_;
};
