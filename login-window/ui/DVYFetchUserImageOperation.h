// One user's photo fetch: the user's mediumImageURL into the image store,
// squared; it ends with the local file's path, or none.
//
//   auto operation = std::make_shared<DVYFetchUserImageOperation>(cache, user, 0);
//   queue.addOperation(operation);
#pragma once

#include "Lobby/LYUser.h"
#include "Quendle/QNDOperation.h"

#include <memory>
#include <optional>
#include <string>

class DVYPersistentImageCache;

class DVYFetchUserImageOperation final : public QNDOperation {
public:
    DVYFetchUserImageOperation(std::weak_ptr<DVYPersistentImageCache> cache, std::shared_ptr<LYUser> user, std::uint64_t imageSize)
        : cache_(std::move(cache)), user_(std::move(user)), imageSize_(imageSize) {}

    const std::shared_ptr<LYUser>& user() const { return user_; }
    std::uint64_t imageSize() const { return imageSize_; }
    // The result: the local file of the image (set before the operation ends).
    std::optional<std::string> localImageURL() const;

    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    std::weak_ptr<DVYPersistentImageCache> cache_;
    std::shared_ptr<LYUser> user_;
    std::uint64_t imageSize_;
    mutable std::mutex mutex_;
    std::optional<std::string> localImageURL_;
};
