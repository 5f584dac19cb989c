// The daemon's counted KIP transaction: each task session holds one from its
// first connection to its invalidation, so the process counts as busy while
// sessions exist.
//
//   PUPKIPTransaction::sharedTransaction().beginTransaction();
//   ...
//   PUPKIPTransaction::sharedTransaction().endTransaction();
//
// The count changes atomically (sessions may come and go on other threads)
// and never goes below 0: an end without a begin is ignored.
#pragma once

#include <atomic>
#include <cstdint>

class PUPKIPTransaction {
public:
    static PUPKIPTransaction& sharedTransaction();

    void beginTransaction();
    void endTransaction();
    std::int32_t transactionCount() const { return transactionCount_.load(); }

private:
    std::atomic<std::int32_t> transactionCount_{0};
};
