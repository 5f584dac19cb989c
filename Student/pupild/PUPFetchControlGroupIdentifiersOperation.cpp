#include "PUPFetchControlGroupIdentifiersOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchControlGroupIdentifiersRequest.h"
#include "OrvelleKit/OVKFetchControlGroupIdentifiersResultObject.h"
#include "OrvelleKit/RKMFetchControlGroupIdentifiersRequest.h"
#include "OrvelleKit/RKMFetchControlGroupIdentifiersResultObject.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchControlGroupIdentifiersOperation)

bool PUPFetchControlGroupIdentifiersOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                               std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    if (std::dynamic_pointer_cast<OVKFetchControlGroupIdentifiersRequest>(request) ||
        std::dynamic_pointer_cast<RKMFetchControlGroupIdentifiersRequest>(request))
        return true;
    error = QNDInvalidParameterError("request");
    return false;
}

std::shared_ptr<vorn::Coding> PUPFetchControlGroupIdentifiersOperation::makeResultObjectWithGroupIdentifiers(
    std::vector<RKMControlGroupIdentifier> identifiers) const {
    if (std::dynamic_pointer_cast<RKMFetchControlGroupIdentifiersRequest>(request()))
        return std::make_shared<RKMFetchControlGroupIdentifiersResultObject>(std::move(identifiers));
    return std::make_shared<OVKFetchControlGroupIdentifiersResultObject>(std::move(identifiers));
}

void PUPFetchControlGroupIdentifiersOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    // The built-in courses of local clients are in every table; they are no course the student is enrolled in.
    std::vector<RKMControlGroupIdentifier> enrolled;
    for (const auto& identifier : context()->configurationManager()->enrolledControlGroupIdentifiers())
        if (identifier != RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier() &&
            identifier != RKMControlGroupIdentifier::ovk_adHocKIPGroupIdentifier() &&
            identifier != RKMControlGroupIdentifier::ovk_rsvKIPGroupIdentifier())
            enrolled.push_back(identifier);
    endOperationWithResultObject(makeResultObjectWithGroupIdentifiers(std::move(enrolled)));
}
