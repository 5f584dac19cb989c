// The platform's process-wide KIP transaction (begin / end), until the KIP
// facility's transactions are linked in; the stand-in keeps no state.
#pragma once

void PUPPlatformTransactionBegin();
void PUPPlatformTransactionEnd();
