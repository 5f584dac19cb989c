// Copies the device owner's contact card (the Me card) into the courses whose
// student follows it. contactStoreDidChange() (the card's file watch, or a
// caller) schedules one pass 0.2 s after the last change; the pass compares each
// visible record's group user with the card and runs a
// PUPSetUserPropertiesOperation (managed local context, OrvelleKit's background
// queue) where they differ. A student who followed a card that is gone keeps
// its names as its own (OVKUser::customUserFromMeCardUser).
//
//   auto follower = std::make_shared<PUPMeCardFollower>(manager);
//   follower->startWatching();            // the daemon's start-up; tests call contactStoreDidChange()
//
// Main thread.
#pragma once

#include "PUPConfigurationManager.h"
#include "PUPTaskOperationDelegate.h"

#include "Foundation/RunLoop.h"
#include "OrvelleKit/OVKMeCardMonitor.h"

#include <memory>

class PUPMeCardFollower : public std::enable_shared_from_this<PUPMeCardFollower>, public PUPTaskOperationDelegate {
public:
    static constexpr double kUpdateDelay = 0.2;

    explicit PUPMeCardFollower(std::shared_ptr<PUPConfigurationManager> manager);
    void startWatching();
    void contactStoreDidChange();
    void updateMeCardInfo();
    std::size_t passCount() const { return passCount_; }

    void taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>& operation) override;

private:
    std::shared_ptr<PUPConfigurationManager> manager_;
    std::unique_ptr<OVKMeCardMonitor> monitor_;
    vorn::TimerHandle pending_;
    std::size_t passCount_ = 0;
};
