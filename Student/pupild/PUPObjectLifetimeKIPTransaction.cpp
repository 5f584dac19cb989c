#include "PUPObjectLifetimeKIPTransaction.h"

#include "PUPKIPTransaction.h"

PUPObjectLifetimeKIPTransaction::PUPObjectLifetimeKIPTransaction() {
    PUPKIPTransaction::sharedTransaction().beginTransaction();
}

PUPObjectLifetimeKIPTransaction::~PUPObjectLifetimeKIPTransaction() {
    PUPKIPTransaction::sharedTransaction().endTransaction();
}
