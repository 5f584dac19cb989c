#include "Quendle/QNDQueueFunctions.h"

#include "Foundation/Assert.h"
#include "Foundation/RunLoop.h"

#include <string>

void qnd_performBlockOnMainRunLoop(vorn::Task block) { vorn::RunLoop::main().post(std::move(block)); }

void qnd_addDependencies(const std::shared_ptr<vorn::Operation>& operation,
                         const std::vector<std::shared_ptr<vorn::Operation>>& dependencies) {
    if (!operation) return;
    for (const auto& dependency : dependencies) operation->addDependency(dependency);
}

vorn::DispatchQueue& QNDGetQuendleQueue() { return vorn::DispatchQueue::main(); }

void QNDAssertIsQueueImpl(vorn::DispatchQueue& queue, const char* function) {
    if (queue.isCurrent()) return;
    std::string name = vorn::functionName(function);
    std::string label = queue.label();
    vorn::assertionFailure(function, __FILE__, __LINE__, "%{public}s must be called on the queue %{public}s",
                           name.c_str(), label.c_str());
}
