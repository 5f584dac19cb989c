#include "DVYFetchUserImageOperation.h"

#include "DVYAggregateLogger.h"
#include "DVYLog.h"
#include "DVYPersistentImageCache.h"

std::optional<std::string> DVYFetchUserImageOperation::localImageURL() const {
    std::lock_guard lock(mutex_);
    return localImageURL_;
}

void DVYFetchUserImageOperation::main() {
    auto cache = cache_.lock();
    if (!cache || !user_ || user_->mediumImageURL().empty()) return endOperationWithResultObject();
    const std::string url = user_->mediumImageURL();
    std::weak_ptr<QNDOperation> weak = std::static_pointer_cast<QNDOperation>(shared_from_this());
    cache->fetchImageForURL(url, 1, true, [weak, url](std::optional<vorn::ui::Image> image, std::optional<std::string> localURL,
                                                      std::optional<vorn::Error> error) {
        auto self = std::static_pointer_cast<DVYFetchUserImageOperation>(weak.lock());
        if (!self) return;
        if (error) return self->endOperationWithError(*error);
        const auto& log = DVYLog(DVYLogCategory::ImageFetching);
        if (image && localURL) {
            DVYAggregateLogger::accountsHavePhotos();
            log.debug("About to save medium image to local URL: %{private}s", localURL->c_str());
            {
                std::lock_guard lock(self->mutex_);
                self->localImageURL_ = localURL;
            }
            return self->endOperationWithResultObject();
        }
        log.notice("Couldn't save the image with url: %{private}s", url.c_str());
        self->endOperationWithResultObject();
    });
}
