#include "PUPKIPTransaction.h"

#include "KIP/KIPTransaction.h"

PUPKIPTransaction& PUPKIPTransaction::sharedTransaction() {
    static PUPKIPTransaction transaction;
    return transaction;
}

void PUPKIPTransaction::beginTransaction() {
    vorn::KIPTransaction::begin();
    transactionCount_.fetch_add(1);
}

void PUPKIPTransaction::endTransaction() {
    auto count = transactionCount_.load();
    while (count > 0 && !transactionCount_.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 0) vorn::KIPTransaction::end();
}
