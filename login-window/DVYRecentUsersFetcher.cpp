#include "DVYRecentUsersFetcher.h"

#include "DVYLog.h"
#include "DVYSetupController.h"
#include "DVYUIUpdateSupport.h"
#include "DVYPlatformServices.h"
#include "Foundation/DispatchQueue.h"
#include "Lobby/LYLoginController.h"

void DVYPlatformServices::fetchRecentUsers(std::function<void(LYUserArray, std::optional<vorn::Error>)> reply) {
    LYLoginController::sharedController().recentUsers(std::move(reply));
}

std::shared_ptr<DVYRecentUsersFetcher> DVYRecentUsersFetcher::make(Fetch fetch) {
    if (!fetch) fetch = [](Reply reply) { LYLoginController::sharedController().recentUsers(std::move(reply)); };
    return std::shared_ptr<DVYRecentUsersFetcher>(new DVYRecentUsersFetcher(std::move(fetch)));
}

void DVYRecentUsersFetcher::refresh() {
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<DVYRecentUsersFetcher> weak = weak_from_this();
    fetch_([weak, generation](LYUserArray users, std::optional<vorn::Error> error) {
        vorn::DispatchQueue::main().async([weak, generation, users = std::move(users), error = std::move(error)]() mutable {
            if (auto self = weak.lock()) self->apply(generation, std::move(users), std::move(error));
        });
    });
}

void DVYRecentUsersFetcher::apply(std::uint64_t generation, LYUserArray users, std::optional<vorn::Error> error) {
    if (generation != generation_) return;  // a later refresh is under way
    if (error) {
        DVYLog().error("Could not fetch the recent users: %@", *error);
        return;
    }
    const bool hadUsers = !users_.empty();
    users_ = std::move(users);
    DVYSetupController::sharedController().updateRecentUsersViewControllersIfNeeded();
    if (hadUsers != !users_.empty()) DVYUIUpdateSupport::sharedInstance().setViewControllerStackAnimated(false, true);
}

void DVYRecentUsersFetcher::installAsRecentUsersSource() {
    std::weak_ptr<DVYRecentUsersFetcher> weak = weak_from_this();
    DVYSetupController::setRecentUsersSource([weak] {
        auto self = weak.lock();
        return self ? self->users() : LYUserArray{};
    });
}
