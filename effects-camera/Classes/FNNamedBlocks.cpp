#include "FNNamedBlocks.h"

void FNNamedBlocks::addBlockNamed(const std::string& name, Block block) {
    if (block)
        blocks_[name] = std::move(block);
    else
        blocks_.erase(name);
}

void FNNamedBlocks::performBlockNamed(const std::string& name, bool removeFromMap) {
    auto it = blocks_.find(name);
    if (it == blocks_.end()) return;
    Block block = it->second;  // the block may change the map while it runs
    if (removeFromMap) blocks_.erase(it);
    block();
}
