#include "Users/UMUserSyncTask.h"

#include "Foundation/UUID.h"

#include <unistd.h>

namespace vorn {

UMUserSyncTask::UMUserSyncTask(std::shared_ptr<UMUserManagerState> state, std::uint32_t uid, std::string name, std::string reason,
                               std::string bundleIdentifier)
    : state_(std::move(state)), uid_(uid), identifier_(UUID::random().uuidString()), name_(std::move(name)),
      reason_(std::move(reason)), bundleIdentifier_(std::move(bundleIdentifier)) {}

UMUserSyncTask::~UMUserSyncTask() = default;

bool UMUserSyncTask::isBegun() const {
    std::lock_guard lock(mutex_);
    return begun_;
}

Expected<void> UMUserSyncTask::begin() {
    std::lock_guard lock(mutex_);
    if (begun_) return {};
    Dictionary task{{"identifier", identifier_}, {"uid", std::int64_t(uid_)}, {"pid", std::int64_t(::getpid())},
                    {"name", name_}, {"reason", reason_}, {"bundleIdentifier", bundleIdentifier_}};
    auto r = state_->update([&](Dictionary& d) {
        Array tasks = d.array("Tasks") ? *d.array("Tasks") : Array{};
        tasks.emplace_back(task);
        d.set("Tasks", std::move(tasks));
    });
    if (r) begun_ = true;
    return r;
}

Expected<void> UMUserSyncTask::end() {
    std::lock_guard lock(mutex_);
    if (!begun_) return {};
    auto r = state_->update([&](Dictionary& d) {
        Array kept;
        if (auto tasks = d.array("Tasks"))
            for (const auto& t : *tasks)
                if (!t.asDictionary() || t.asDictionary()->string("identifier") != identifier_) kept.push_back(t);
        d.set("Tasks", std::move(kept));
    });
    if (r) begun_ = false;
    return r;
}

}  // namespace vorn
