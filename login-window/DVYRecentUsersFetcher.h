// The login service's recent users, kept for the view-stack choice, which
// reads them synchronously while the service answers asynchronously.
//
//   auto fetcher = DVYRecentUsersFetcher::make();          // asks LYLoginController
//   fetcher->installAsRecentUsersSource();                 // the choice reads users()
//   fetcher->refresh();                                    // on each user-list change
//
// Only the reply to the latest refresh is kept; an error keeps the last list.
// Replies are applied on the main queue; then the recent-users screens are
// updated, and the stack re-applied (deferrable) when users appear or vanish.
#pragma once

#include "Foundation/Error.h"
#include "Lobby/LYUser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DVYRecentUsersFetcher : public std::enable_shared_from_this<DVYRecentUsersFetcher> {
public:
    using Reply = std::function<void(LYUserArray, std::optional<vorn::Error>)>;
    using Fetch = std::function<void(Reply)>;
    // No fetch: the login service's shared controller.
    static std::shared_ptr<DVYRecentUsersFetcher> make(Fetch fetch = {});

    void refresh();
    const LYUserArray& users() const { return users_; }
    // The stack choice reads this fetcher's list (until the fetcher is gone).
    void installAsRecentUsersSource();

private:
    explicit DVYRecentUsersFetcher(Fetch fetch) : fetch_(std::move(fetch)) {}
    void apply(std::uint64_t generation, LYUserArray users, std::optional<vorn::Error> error);

    Fetch fetch_;
    LYUserArray users_;
    std::uint64_t generation_ = 0;
};
