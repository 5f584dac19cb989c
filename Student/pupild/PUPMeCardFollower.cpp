#include "PUPMeCardFollower.h"

#include "PUPSetUserPropertiesOperation.h"
#include "PUPTaskOperationContext.h"
#include "PUPUserAdditions.h"

#include "Log/Log.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKUser.h"
#include "Quendle/QNDOperationQueue.h"

namespace {
const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "Configuration");
    return logger;
}
}  // namespace

PUPMeCardFollower::PUPMeCardFollower(std::shared_ptr<PUPConfigurationManager> manager) : manager_(std::move(manager)) {}

void PUPMeCardFollower::startWatching() {
    std::weak_ptr<PUPMeCardFollower> weak = weak_from_this();
    auto monitor = OVKMeCardMonitor::make([weak] {
        if (auto self = weak.lock()) self->contactStoreDidChange();
    });
    if (!monitor) return log().error("Failed to watch the Me card: %{public}@", monitor.error().description());
    monitor_ = std::move(*monitor);
}

void PUPMeCardFollower::contactStoreDidChange() {
    std::weak_ptr<PUPMeCardFollower> weak = weak_from_this();
    pending_.cancel();
    auto* loop = vorn::RunLoop::current();
    if (!loop) loop = &vorn::RunLoop::main();
    pending_ = loop->after(kUpdateDelay, [weak] {
        if (auto self = weak.lock()) self->updateMeCardInfo();
    });
}

void PUPMeCardFollower::updateMeCardInfo() {
    pending_.cancel();
    ++passCount_;
    const auto card = OVKUser::meCardUser();
    for (const auto& record : manager_->visibleGroupEnrollmentRecords()) {
        const auto& student = record->groupUser();
        if (!student) continue;
        std::optional<OVKUser> candidate;
        if (!card && student->isMeCardUser()) {
            candidate = OVKUser::customUserFromMeCardUser(*student);
            if (!candidate) continue;
            candidate->setUseMeCardIfAvailable(true);
        } else if (card && (student->isMeCardUser() || student->shouldUseMeCardIfAvailable())) {
            candidate = card;
        } else {
            continue;
        }
        // The card carries no course identifier of its own: compare it as this course's user.
        candidate->setUserIdentifier(student->userIdentifier());
        bool equal = false;
        auto request = PUPUserAdditions::requestToUpdateWithUser(*student, *candidate, record->groupIdentifier(), manager_, &equal);
        if (equal) continue;
        log().info("Updating the Me card user of %{public}@", record->groupIdentifier().stringValue());
        auto context = PUPTaskOperationContext::managedKIPContextWithConfigurationManager(manager_);
        auto operation = std::make_shared<PUPSetUserPropertiesOperation>(request, context, weak_from_this());
        ovk_backgroundQueue().addOperation(operation);
    }
}

void PUPMeCardFollower::taskOperationNeedsToEnqueueOperation(PUPTaskOperation&, const std::shared_ptr<QNDOperation>& operation) {
    ovk_backgroundQueue().addOperation(operation);
}
