// A process transaction: while one is held the process is busy and must not
// be stopped. Each one is also a KIP transaction, whose idle handler ends a
// service that the service manager started on demand (CourierqTool).
#pragma once

#include "KIP/KIPTransaction.h"

#include <atomic>
#include <string>

class PVProcessTransaction {
public:
    explicit PVProcessTransaction(std::string description);
    ~PVProcessTransaction();
    PVProcessTransaction(const PVProcessTransaction&) = delete;
    PVProcessTransaction& operator=(const PVProcessTransaction&) = delete;

    const std::string& description() const { return description_; }
    void invalidate();
    static int activeCount();

private:
    std::string description_;
    vorn::KIPTransaction keepAlive_;
    bool valid_ = true;
};
