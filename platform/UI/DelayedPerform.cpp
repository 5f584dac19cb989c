#include "UI/DelayedPerform.h"

#include <map>
#include <vector>

namespace vorn::ui {

namespace {

struct Entry {
    std::uint64_t id;
    std::weak_ptr<const void> owner;
    TimerHandle timer;
};

using Key = std::pair<const void*, std::string>;

std::map<Key, std::vector<Entry>>& table() {
    static std::map<Key, std::vector<Entry>> t;
    return t;
}

void forget(const Key& key, std::uint64_t id) {
    auto it = table().find(key);
    if (it == table().end()) return;
    auto& list = it->second;
    std::erase_if(list, [id](const Entry& e) { return e.id == id; });
    if (list.empty()) table().erase(it);
}

// Entries of owners that died are dropped (their timers cancelled): an
// address may be reused by a new owner, which must not inherit them.
void sweep() {
    for (auto it = table().begin(); it != table().end();) {
        std::erase_if(it->second, [](Entry& e) {
            if (!e.owner.expired()) return false;
            e.timer.cancel();
            return true;
        });
        it = it->second.empty() ? table().erase(it) : std::next(it);
    }
}

}  // namespace

void DelayedPerform::after(const std::shared_ptr<const void>& owner, const std::string& name, double delay, Task task) {
    if (!owner || !task) return;
    sweep();
    static std::uint64_t nextId = 1;
    std::uint64_t id = nextId++;
    Key key{owner.get(), name};
    std::weak_ptr<const void> weak = owner;
    TimerHandle timer = RunLoop::main().after(delay, [key, id, weak, task = std::move(task)] {
        forget(key, id);
        if (weak.expired()) return;  // the owner died: never runs
        task();
    });
    table()[key].push_back(Entry{id, weak, timer});
}

void DelayedPerform::cancel(const void* owner, const std::string& name) {
    auto it = table().find(Key{owner, name});
    if (it == table().end()) return;
    auto list = std::move(it->second);
    table().erase(it);
    for (auto& e : list) e.timer.cancel();
}

void DelayedPerform::cancelAll(const void* owner) {
    for (auto it = table().begin(); it != table().end();) {
        if (it->first.first == owner) {
            for (auto& e : it->second) e.timer.cancel();
            it = table().erase(it);
        } else {
            ++it;
        }
    }
}

bool DelayedPerform::isPending(const void* owner, const std::string& name) {
    sweep();
    return table().count(Key{owner, name}) > 0;
}

std::size_t DelayedPerform::pendingCount() {
    sweep();
    std::size_t n = 0;
    for (auto& [k, list] : table()) n += list.size();
    return n;
}

}  // namespace vorn::ui
