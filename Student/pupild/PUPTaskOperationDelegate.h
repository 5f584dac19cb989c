// Whoever enqueues a task operation's sub-operations: the perform-request
// operation, or an enclosing task operation (which passes them up).
#pragma once

#include <memory>

class PUPTaskOperation;
class QNDOperation;

class PUPTaskOperationDelegate {
public:
    virtual ~PUPTaskOperationDelegate() = default;
    virtual void taskOperationNeedsToEnqueueOperation(PUPTaskOperation& operation,
                                                      const std::shared_ptr<QNDOperation>& subOperation) = 0;
};
