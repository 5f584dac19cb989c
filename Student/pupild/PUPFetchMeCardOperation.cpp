#include "PUPFetchMeCardOperation.h"

#include "PUPConfigurationOperationSupport.h"
#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKFetchMeCardRequest.h"
#include "OrvelleKit/OVKUser.h"

PUP_REGISTER_TASK_OPERATION(PUPFetchMeCardOperation)

bool PUPFetchMeCardOperation::validateRequest(const std::shared_ptr<vorn::Coding>& request, std::optional<vorn::Error>& error) {
    return PUPValidateRequestOfClass<OVKFetchMeCardRequest>(request, error, OVKInvalidParameterError("request"));
}

void PUPFetchMeCardOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    // The daemon's own answer (PUPDaemon::fetchMeCard): the card as a user dictionary, never an error.
    auto card = OVKUser::meCardUser();
    auto result = std::make_shared<OVKFetchMeCardResultObject>();
    if (card) result->setCardInfo(card->dictionaryValue());
    endOperationWithResultObject(result);
}
