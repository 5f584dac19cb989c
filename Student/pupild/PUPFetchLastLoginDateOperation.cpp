#include "PUPFetchLastLoginDateOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchLastLoginDateRequest.h"
#include "Quendle/QNDError.h"
#include "Quendle/QNDTaskOperation.h"
#include "PUPCurrentUserManager.h"

#include <algorithm>

PUP_REGISTER_TASK_OPERATION(PUPFetchLastLoginDateOperation)

namespace {
const std::optional<std::vector<std::string>>* quorvinIDsOf(const vorn::Coding& request) {
    if (auto* o = dynamic_cast<const OVKFetchLastLoginDateRequest*>(&request)) return &o->quorvinIDs();
    if (auto* r = dynamic_cast<const RKMFetchLastLoginDateRequest*>(&request)) return &r->quorvinIDs();
    return nullptr;
}
}  // namespace

bool PUPFetchLastLoginDateOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    if (!QNDTaskOperation::validateRequest(request, error)) return false;
    const auto* ids = quorvinIDsOf(*request);
    if (!ids) return error = QNDInvalidParameterError("request"), false;
    if (!*ids) return error = QNDInvalidParameterError("request.quorvinIDs"), false;
    return true;
}

void PUPFetchLastLoginDateOperation::runWithRequest(const std::shared_ptr<vorn::Coding>& request) {
    const auto& ids = **quorvinIDsOf(*request);
    vorn::Dictionary dates;
    if (auto users = PUPCurrentUserManager()->allUsers()) {
        for (const auto& user : *users)
            if (user.lastLoginDate && std::find(ids.begin(), ids.end(), user.username()) != ids.end())
                dates.set(user.username(), *user.lastLoginDate);
    }
    endOperationWithResultObject(makeResultObjectWithDatesByQuorvinID(std::move(dates)));
}

std::shared_ptr<vorn::Coding> PUPFetchLastLoginDateOperation::makeResultObjectWithDatesByQuorvinID(vorn::Dictionary dates) const {
    if (std::dynamic_pointer_cast<RKMFetchLastLoginDateRequest>(request()))
        return std::make_shared<RKMFetchLastLoginDateResultObject>(std::move(dates));
    return std::make_shared<OVKFetchLastLoginDateResultObject>(std::move(dates));
}
