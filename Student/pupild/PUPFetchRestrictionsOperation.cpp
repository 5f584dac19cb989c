#include "PUPFetchRestrictionsOperation.h"

#include "OVKConfigurationRequestsStandIn.h"
#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFeatureDataStore_Vorn.h"
#include "Quendle/QNDError.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchRestrictionsOperation)

bool PUPFetchRestrictionsOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request,
                                                    std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchRestrictionsRequest>(request, error, QNDInvalidParameterError("request"));
}

void PUPFetchRestrictionsOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    auto& store = context()->configurationManager()->featureDataStore();
    vorn::Dictionary values;
    for (const auto& name : OVKFeatures::allOrvelleTopLevelRestrictions())
        values.set(name, vorn::Value(store.boolRestrictionForFeature(name)));
    auto result = std::make_shared<OVKFetchRestrictionsResultObject>();
    result->setValuesByRestriction(std::move(values));
    endOperationWithResultObject(result);
}
