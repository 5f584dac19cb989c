// The teacher's lock into one app: while it holds exclusivity the app-lock
// restriction is active (the configuration interface reports it).
#pragma once

#include "PUPTaskOperation.h"

class PUPAppLockLongRunningOperation : public PUPTaskOperation {
public:
    using PUPTaskOperation::PUPTaskOperation;
};
