#include "Photos/FetchResult.h"

#include "Photos/PhotoLibrary.h"

#include "Foundation/Assert.h"

namespace vorn {

FetchResult::FetchResult(std::vector<std::shared_ptr<const PhotoAsset>> assets, FetchOptions options)
    : assets_(std::move(assets)), options_(std::move(options)) {}

void FetchResult::checkAccess() const {
#ifndef NDEBUG
    if (PhotoLibrary::multithreadedAccessAssertionsEnabled())
        VORN_ASSERT(owner_ == std::this_thread::get_id(), "Fetch result used on a thread other than the one that made it");
#endif
}

std::size_t FetchResult::count() const {
    checkAccess();
    return assets_.size();
}

const std::shared_ptr<const PhotoAsset>& FetchResult::objectAtIndex(std::size_t index) const {
    checkAccess();
    VORN_PARAMETER_ASSERT(index < assets_.size());
    return assets_[index];
}

std::optional<std::size_t> FetchResult::indexOfAssetWithUUID(const std::string& uuid) const {
    checkAccess();
    for (std::size_t i = 0; i < assets_.size(); ++i)
        if (assets_[i]->uuid() == uuid) return i;
    return std::nullopt;
}

const std::vector<std::shared_ptr<const PhotoAsset>>& FetchResult::assets() const {
    checkAccess();
    return assets_;
}

}  // namespace vorn
