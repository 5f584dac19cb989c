#include "PUPKIPTransaction.h"

#include "PUPPlatformTransactionStandIn.h"

PUPKIPTransaction& PUPKIPTransaction::sharedTransaction() {
    static PUPKIPTransaction transaction;
    return transaction;
}

void PUPKIPTransaction::beginTransaction() {
    PUPPlatformTransactionBegin();
    transactionCount_.fetch_add(1);
}

void PUPKIPTransaction::endTransaction() {
    auto count = transactionCount_.load();
    while (count > 0 && !transactionCount_.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 0) PUPPlatformTransactionEnd();
}
