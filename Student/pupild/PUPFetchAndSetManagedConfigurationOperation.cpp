#include "PUPFetchAndSetManagedConfigurationOperation.h"

#include "OrvelleKit/OVKError.h"

void PUPFetchAndSetManagedConfigurationOperation::main() {
    endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUnsupported));
}
