#include "PUPDumpQMXInfoOperation.h"

#include "PUPTaskOperationRegistry.h"

#include "OrvelleKit/OVKDumpQMXInfoRequest.h"
#include "OrvelleKit/OVKLocalBackedQMXPrimitives.h"

PUP_REGISTER_TASK_OPERATION(PUPDumpQMXInfoOperation)

void PUPDumpQMXInfoOperation::runWithRequest(const std::shared_ptr<vorn::Coding>&) {
    const auto& primitives = context()->QMXPrimitives();
    endOperationWithResultObject(std::make_shared<OVKDumpQMXInfoResultObject>(primitives ? primitives->debugInfo() : vorn::Dictionary{}));
}
