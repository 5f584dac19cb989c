// Holds one transaction of PUPKIPTransaction for as long as it lives.
//
//   auto busy = std::make_unique<PUPObjectLifetimeKIPTransaction>();   // count + 1
//   busy.reset();                                                      // count - 1
#pragma once

class PUPObjectLifetimeKIPTransaction {
public:
    PUPObjectLifetimeKIPTransaction();
    ~PUPObjectLifetimeKIPTransaction();
    PUPObjectLifetimeKIPTransaction(const PUPObjectLifetimeKIPTransaction&) = delete;
    PUPObjectLifetimeKIPTransaction& operator=(const PUPObjectLifetimeKIPTransaction&) = delete;
};
