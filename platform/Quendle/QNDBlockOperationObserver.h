#pragma once

#include "Quendle/QNDOperation.h"

// An observer made of callbacks.
//
//   auto observer = std::make_shared<QNDBlockOperationObserver>();
//   observer->setDidFinish([](QNDOperation& op) { ... });
//   op->addObserver(observer);
class QNDBlockOperationObserver : public QNDOperationObserver {
public:
    void setDidStart(QNDOperation::Target block) { didStart_ = std::move(block); }
    void setDidFinish(QNDOperation::Target block) { didFinish_ = std::move(block); }
    void operationDidStart(QNDOperation& op) override {
        if (didStart_) didStart_(op);
    }
    void operationDidFinish(QNDOperation& op) override {
        if (didFinish_) didFinish_(op);
    }

private:
    QNDOperation::Target didStart_;
    QNDOperation::Target didFinish_;
};
