// An operation that runs one callback on the main run loop.
//
//   queue.addOperation(std::make_shared<vorn::BlockOperation>([] { ... }));
#pragma once

#include "Foundation/Operation.h"

namespace vorn {

class BlockOperation : public Operation {
public:
    explicit BlockOperation(Task block) : block_(std::move(block)) {}

protected:
    void main() override;

private:
    Task block_;
};

}  // namespace vorn
