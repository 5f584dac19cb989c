#include "PUPPlatformTransactionStandIn.h"

void PUPPlatformTransactionBegin() {}
void PUPPlatformTransactionEnd() {}
