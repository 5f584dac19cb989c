// An operation queue that runs its operations strictly one after another, in
// the order they became ready.
//
//   static auto alerts = std::make_shared<QNDSerialOperationQueue>("com.quorvin.alerts");
//   alerts->addOperation(showAlert);
#pragma once

#include "Quendle/QNDOperationQueue.h"

class QNDSerialOperationQueue : public QNDOperationQueue {
public:
    explicit QNDSerialOperationQueue(std::string name = {}) : QNDOperationQueue(std::move(name)) {
        vorn::OperationQueue::setMaxConcurrentOperationCount(1);
    }
    // The limit of a serial queue is fixed at one.
    void setMaxConcurrentOperationCount(int) = delete;
};
