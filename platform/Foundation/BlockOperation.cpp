#include "Foundation/BlockOperation.h"

namespace vorn {

void BlockOperation::main() {
    Task block = std::move(block_);
    block_ = nullptr;
    if (block) block();
}

}  // namespace vorn
