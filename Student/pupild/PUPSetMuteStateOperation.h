// Serves OVKSetMuteStateRequest: after the join question (no feature), and
// unless the Narrix screen reader is on (OrvelleKit error 21), sets the
// "Audio/Video" volume to 0.0 to mute, or back to the volume the mute replaced
// (1.0 when none is known) to unmute; a refused change is device-management
// error 103.
#pragma once

#include "PUPTaskOperation.h"

class PUPSetMuteStateOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
    static constexpr const char* kClassName = "PUPSetMuteStateOperation";
    static bool validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error);
    bool requireLoggedInUser() const override { return true; }
    void cancel() override;

    // Sets the media volume; device-management error 103 when the audio system refuses.
    static std::optional<vorn::Error> setMediaVolume(float volume);
    // Narrix on: OrvelleKit error 21.
    static std::optional<vorn::Error> narrixError();

protected:
    void runWithRequest(const std::shared_ptr<vorn::Coding>& request) override;
    void askOperationDidFinish(PUPAskOperation& askOperation) override;

private:
    void performRequest();
};
