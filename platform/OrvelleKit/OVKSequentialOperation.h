// Runs operations one after another, each once the previous one finished,
// and stops at the first that fails (its error becomes this one's). Each is
// handed to the enqueue function (by default OrvelleKit's background queue).
//
//   auto sequence = OVKSequentialOperation::sequentialOperationWithOperations({pause, mute, open});
//   sequence->setEnqueueFunction([this](auto op) { enqueueOperation(op); });
//   queue->addOperation(sequence);
//
// Cancelling cancels the running one and starts no other (Quendle error 404).
#pragma once

#include "Quendle/QNDOperation.h"

#include <functional>
#include <memory>
#include <vector>

class OVKSequentialOperation : public QNDOperation {
public:
    using EnqueueFunction = std::function<void(const std::shared_ptr<QNDOperation>&)>;
    static std::shared_ptr<OVKSequentialOperation> sequentialOperationWithOperations(std::vector<std::shared_ptr<QNDOperation>> operations);
    explicit OVKSequentialOperation(std::vector<std::shared_ptr<QNDOperation>> operations);
    void setEnqueueFunction(EnqueueFunction enqueue) { enqueue_ = std::move(enqueue); }
    const std::vector<std::shared_ptr<QNDOperation>>& operations() const { return operations_; }
    void cancel() override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void runNext();

    std::vector<std::shared_ptr<QNDOperation>> operations_;
    std::size_t next_ = 0;
    std::shared_ptr<QNDOperation> running_;
    EnqueueFunction enqueue_;
};
