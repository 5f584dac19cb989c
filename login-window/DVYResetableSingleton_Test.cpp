#include "DVYResetableSingleton_Test.h"

#include "Foundation/DispatchQueue.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::function<void()>>> entries;
};

Registry& registry() {
    static Registry* instance = new Registry();  // lives for the process: registrars run during static start-up
    return *instance;
}

}  // namespace

bool DVYResetableSingleton_Test::registerClass(std::string className, std::function<void()> reset) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (std::ranges::any_of(r.entries, [&](const auto& entry) { return entry.first == className; })) return false;
    r.entries.emplace_back(std::move(className), std::move(reset));
    return true;
}

std::vector<std::string> DVYResetableSingleton_Test::registeredClassNames() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& entry : r.entries) names.push_back(entry.first);
    return names;
}

void DVYResetableSingleton_Test::resetAll() {
    std::vector<std::function<void()>> resets;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& entry : r.entries) resets.push_back(entry.second);
    }
    vorn::DispatchQueue::main().sync([&resets] {
        for (auto& reset : resets)
            if (reset) reset();
    });
}
