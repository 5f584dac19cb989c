// Small helpers of the framework around the main run loop and dependencies.
//
//   qnd_performBlockOnMainRunLoop([weak = weak_from_this()] { ... });   // later, never inline
//   qnd_addDependencies(collect, {fetchA, fetchB});
//   QNDAssertIsQueue(QNDGetQuendleQueue());                             // aborts elsewhere
#pragma once

#include "Foundation/DispatchQueue.h"
#include "Foundation/Operation.h"

#include <memory>
#include <vector>

// Runs the block on a later turn of the main run loop (from any thread).
void qnd_performBlockOnMainRunLoop(vorn::Task block);

// Makes `operation` depend on each of `dependencies`.
void qnd_addDependencies(const std::shared_ptr<vorn::Operation>& operation,
                         const std::vector<std::shared_ptr<vorn::Operation>>& dependencies);

// The queue the framework does its work on: the main queue.
vorn::DispatchQueue& QNDGetQuendleQueue();

// Aborts with a logged fault unless the caller runs on `queue`.
#define QNDAssertIsQueue(queue) QNDAssertIsQueueImpl((queue), __PRETTY_FUNCTION__)
void QNDAssertIsQueueImpl(vorn::DispatchQueue& queue, const char* function);
