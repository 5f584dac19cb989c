// The main controller's named blocks: a block stored under a name, replacing
// an earlier one; a null block removes the name.
#pragma once

#include <functional>
#include <map>
#include <string>

class FNNamedBlocks {
public:
    using Block = std::function<void()>;
    void addBlockNamed(const std::string& name, Block block);
    void removeBlockNamed(const std::string& name) { addBlockNamed(name, {}); }
    // Runs the block of that name, if any; removes it first when asked.
    void performBlockNamed(const std::string& name, bool removeFromMap);
    bool contains(const std::string& name) const { return blocks_.contains(name); }
    void clear() { blocks_.clear(); }

private:
    std::map<std::string, Block> blocks_;
};
