// Internal testing's random pictures in place of the roster's photos: each
// user gets one of the addresses the setting "DVYRandomImageURLs" (Doorvey's
// defaults) lists, picked at random, downloaded, squared and kept in the
// container's library folder under the SHA-1 of the address (0600), never
// under a name the server suggests. No address is built in; only https ones
// are used.
//
//   DVYRandomImageAssignment::sharedInstance()->assignImagesRandomlyToUsers(users);   // any thread
//
// Internal builds only: on any other build nothing is downloaded. A user's
// localMediumImageURL changes on the main queue, then the contact cache is told.
#pragma once

#include "Foundation/Error.h"
#include "Lobby/LYUser.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

class OVKURLSession;

class DVYRandomImageAssignment : public std::enable_shared_from_this<DVYRandomImageAssignment> {
public:
    static constexpr const char* kImageURLsKey = "DVYRandomImageURLs";
    static constexpr std::uint64_t kMaximumDownloadBytes = 4u << 20;

    using DownloadCompletion = std::function<void(std::optional<std::string> fileURL, std::optional<vorn::Error>)>;

    // The system's trust store, the container's library folder, the contact cache.
    static const std::shared_ptr<DVYRandomImageAssignment>& sharedInstance();
    // Another session and folder (tests: a session that trusts their server).
    static std::shared_ptr<DVYRandomImageAssignment> make(std::shared_ptr<OVKURLSession> session, std::string folder);

    // The setting's https addresses, in its order.
    static std::vector<std::string> imageURLs();
    void assignImagesRandomlyToUsers(const std::vector<std::shared_ptr<LYUser>>& users);
    // Downloads, decodes (4 MiB, 4096 pixels a side at most), squares and writes the picture;
    // the completion runs on the main queue with the file or the error.
    void downloadURL(const std::string& url, DownloadCompletion completion);

    // Told on the main queue when a user's picture changed (the contact cache by default).
    void setImageDidChangeHandler(std::function<void(const LYUser&)> handler) { imageDidChange_ = std::move(handler); }

private:
    DVYRandomImageAssignment(std::shared_ptr<OVKURLSession> session, std::string folder);
    std::size_t randomIndexBelow(std::size_t count);

    std::shared_ptr<OVKURLSession> session_;
    std::string folder_;
    std::function<void(const LYUser&)> imageDidChange_;
    std::mutex mutex_;
    std::mt19937 random_;
};
