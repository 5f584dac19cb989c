// Keep-alive counts of a process: while any transaction is open the process
// has work in hand and must not be stopped as idle.
//
//   KIPTransaction::begin();                     // a session connected
//   ...
//   KIPTransaction::end();                       // it went away
//
//   auto held = std::make_shared<KIPTransaction>("com.quorvin.mail.stakeholder-processing");
//   held->invalidate();                          // or let it go: the destructor ends it
//
//   KIPTransaction::setIdleHandler([] { exitCleanly(); });   // main queue, each time the count reaches 0
//
// Counts change atomically from any thread. An end() without a matching
// begin() is logged and ignored, so the count never goes below 0.
#pragma once

#include <functional>
#include <string>

namespace vorn {

class KIPTransaction {
public:
    static void begin();
    static void end();
    static int count();
    static void setIdleHandler(std::function<void()> handler);

    explicit KIPTransaction(std::string description);
    ~KIPTransaction();
    KIPTransaction(const KIPTransaction&) = delete;
    KIPTransaction& operator=(const KIPTransaction&) = delete;

    void invalidate();  // ends the transaction; idempotent
    bool isValid() const { return valid_; }
    const std::string& description() const { return description_; }

private:
    std::string description_;
    bool valid_ = true;
};

}  // namespace vorn
