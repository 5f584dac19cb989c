#include "PUPInstructorQuorvinIDProvider.h"

#include "PUPRSVRosterQueryUtilities.h"

namespace {
int kRosterContext;
}

std::shared_ptr<PUPInstructorQuorvinIDProvider> PUPInstructorQuorvinIDProvider::make(std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                                                                     RKMControlGroupIdentifier courseIdentifier) {
    auto provider = std::make_shared<PUPInstructorQuorvinIDProvider>(std::move(rosterProvider), std::move(courseIdentifier));
    if (provider->rosterProvider_)
        provider->rosterObservation_ = provider->rosterProvider_->roster().addObserver(
            &kRosterContext, vorn::ObservingOptions::Initial, [weak = std::weak_ptr(provider)](const auto&) {
                if (auto self = weak.lock()) self->updateQuorvinIDs();
            });
    return provider;
}

PUPInstructorQuorvinIDProvider::PUPInstructorQuorvinIDProvider(std::shared_ptr<OVKRSVRosterProviding> rosterProvider,
                                                               RKMControlGroupIdentifier courseIdentifier)
    : rosterProvider_(std::move(rosterProvider)), courseIdentifier_(std::move(courseIdentifier)) {}

PUPInstructorQuorvinIDProvider::~PUPInstructorQuorvinIDProvider() {
    if (rosterProvider_ && rosterObservation_) rosterProvider_->roster().removeObserver(rosterObservation_);
}

void PUPInstructorQuorvinIDProvider::updateQuorvinIDs() { quorvinIDs_.set(makeQuorvinIDSet()); }

std::set<std::string> PUPInstructorQuorvinIDProvider::makeQuorvinIDSet() const {
    std::set<std::string> accounts;
    const OVKRSVCourse* course =
        rosterProvider_ ? PUPRSVRosterQueryUtilities::courseWithIdentifier(courseIdentifier_, rosterProvider_->roster().get().get()) : nullptr;
    if (!course) return accounts;
    for (const auto& user : course->trustedUsers)
        if (!user.quorvinID.empty()) accounts.insert(user.quorvinID);
    return accounts;
}
