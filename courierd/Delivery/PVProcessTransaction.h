// A process transaction: while one is held the process is busy and must not
// be stopped. Simulated: the process keeps a count that its signal handling
// and tests can read.
#pragma once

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
    bool valid_ = true;
};
