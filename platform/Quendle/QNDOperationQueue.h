// The framework's operation queue: Foundation's queue (operations start on
// the main run loop, dependencies across queues honoured, an optional
// concurrency limit).
//
//   auto queue = std::make_shared<QNDOperationQueue>("com.quorvin.pupild.tasks");
//   queue->addOperation(operation);
//   queue->addOperations({a, b}, /*waitUntilFinished=*/false);
#pragma once

#include "Foundation/OperationQueue.h"

class QNDOperationQueue : public vorn::OperationQueue {
public:
    using vorn::OperationQueue::OperationQueue;
};
