#include "DVYRandomImageAssignment.h"

#include "DVYContactCache.h"
#include "DVYContainerSupport.h"
#include "DVYImageManipulation.h"
#include "DVYLog.h"
#include "DVYPersistentImageCache.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/FileUtilities.h"
#include "Foundation/UserDefaults.h"
#include "Lobby/LYPlatformSupport.h"
#include "OrvelleKit/OVKURLSession.h"

#include <cctype>

namespace {

const vorn::Logger& imageLog() { return DVYLog(DVYLogCategory::ImageFetching); }

bool isHTTPS(const std::string& url) {
    std::string scheme = url.substr(0, 8);
    for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https://" && url.size() > 8;
}

}  // namespace

const std::shared_ptr<DVYRandomImageAssignment>& DVYRandomImageAssignment::sharedInstance() {
    static const auto instance = [] {
        OVKURLSessionConfiguration configuration;  // the system's trust store
        configuration.timeout = 60;
        configuration.maximumBytes = kMaximumDownloadBytes;
        return make(OVKURLSession::make(std::move(configuration)), DVYContainerSupport::sharedInstance().containerLibraryDirectoryURL());
    }();
    return instance;
}

std::shared_ptr<DVYRandomImageAssignment> DVYRandomImageAssignment::make(std::shared_ptr<OVKURLSession> session, std::string folder) {
    std::shared_ptr<DVYRandomImageAssignment> assignment(new DVYRandomImageAssignment(std::move(session), std::move(folder)));
    assignment->setImageDidChangeHandler([](const LYUser& user) { DVYContactCache::sharedInstance().updateContactImageDataForUser(user); });
    return assignment;
}

DVYRandomImageAssignment::DVYRandomImageAssignment(std::shared_ptr<OVKURLSession> session, std::string folder)
    : session_(std::move(session)), folder_(std::move(folder)), random_(std::random_device{}()) {}

std::vector<std::string> DVYRandomImageAssignment::imageURLs() {
    std::vector<std::string> urls;
    auto defaults = vorn::UserDefaults::standardUserDefaults();
    auto list = defaults ? defaults->arrayForKey(kImageURLsKey) : std::nullopt;
    if (!list) return urls;
    for (const auto& entry : *list) {
        auto url = entry.asString();
        if (url && isHTTPS(*url)) urls.push_back(*url);
        else imageLog().error("Skipping a random image address that is not an https string");
    }
    return urls;
}

std::size_t DVYRandomImageAssignment::randomIndexBelow(std::size_t count) {
    std::lock_guard lock(mutex_);
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
}

void DVYRandomImageAssignment::assignImagesRandomlyToUsers(const std::vector<std::shared_ptr<LYUser>>& users) {
    // A test switch: a customer's device never downloads pictures from the setting's addresses.
    if (!LYPlatformSupport::isInternalBuild()) {
        imageLog().error("Random images are for internal builds only");
        return;
    }
    const auto urls = imageURLs();
    if (urls.empty()) {
        imageLog().error("No random image addresses in \"%{public}s\"", kImageURLsKey);
        return;
    }
    std::vector<std::pair<std::shared_ptr<LYUser>, std::string>> picks;
    for (const auto& user : users)
        if (user) picks.emplace_back(user, urls[randomIndexBelow(urls.size())]);
    vorn::DispatchQueue::main().async([weak = weak_from_this(), picks = std::move(picks)] {
        for (const auto& [user, url] : picks) {
            auto self = weak.lock();
            if (!self) return;
            self->downloadURL(url, [weak, user](std::optional<std::string> file, std::optional<vorn::Error> error) {
                auto self = weak.lock();
                if (!self || error || !file) return;
                user->setLocalMediumImageURL(*file);
                if (self->imageDidChange_) self->imageDidChange_(*user);
            });
        }
    });
}

void DVYRandomImageAssignment::downloadURL(const std::string& url, DownloadCompletion completion) {
    auto fail = [completion](vorn::Error error) {
        vorn::DispatchQueue::main().async([completion, error = std::move(error)] { completion(std::nullopt, error); });
    };
    if (!isHTTPS(url)) return fail(vorn::Error(vorn::kVornURLErrorDomain, vorn::kVornURLErrorUnsupportedURL));
    // Named by the address, so a server can never choose where the picture goes.
    const std::string file = folder_ + "/" + DVYPersistentImageCache::sha1Hash(url);
    vorn::DispatchQueue::main().async([session = session_, url, file, completion, fail] {
        session->download(url, [url, file, completion, fail](OVKURLResponse response) {
            if (response.error) {
                imageLog().error("Could not download a random image from %{public}s: %@", OVKURLSession::loggableURL(url).c_str(), *response.error);
                return completion(std::nullopt, response.error);
            }
            if (response.statusCode != 200) return completion(std::nullopt, vorn::Error("HTTP", response.statusCode));
            // Decoding and writing stay off the main thread.
            vorn::DispatchQueue::global().async([data = std::move(response.data), file, completion, fail] {
                auto image = DVYImageManipulation::sharedInstance().squareImageFromImage(DVYImageManipulation::imageFromData(data));
                if (!image) {
                    imageLog().notice("No image downloaded.");
                    return fail(vorn::Error(vorn::kVornURLErrorDomain, vorn::kVornURLErrorCannotDecodeContentData));
                }
                const auto png = image->pngData();
                const std::string folder = file.substr(0, file.rfind('/'));
                auto written = vorn::createDirectory(folder, 0700);
                if (written) written = vorn::writeFileAtomically(file, png, 0600);
                if (!written) {
                    imageLog().error("Could not write a random image: %@", written.error());
                    return fail(written.error());
                }
                vorn::DispatchQueue::main().async([file, completion] { completion(file, std::nullopt); });
            });
        });
    });
}
