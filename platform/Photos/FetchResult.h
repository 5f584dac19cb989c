// The assets a fetch found, in the library's order (creation date, then the
// order of saving), with the options that made it so that a change can be
// worked out against it. Immutable; with the library's multithreaded-access
// assertions on, a debug build checks that it is read on the thread that made it.
#pragma once

#include "Photos/PhotoAsset.h"
#include "Photos/Predicate.h"

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vorn {

struct FetchOptions {
    std::optional<Predicate> predicate;
    bool newestFirst = false;
};

class FetchResult {
public:
    FetchResult() = default;
    FetchResult(std::vector<std::shared_ptr<const PhotoAsset>> assets, FetchOptions options);

    std::size_t count() const;
    const std::shared_ptr<const PhotoAsset>& objectAtIndex(std::size_t index) const;
    std::optional<std::size_t> indexOfAssetWithUUID(const std::string& uuid) const;
    const std::vector<std::shared_ptr<const PhotoAsset>>& assets() const;
    const FetchOptions& options() const { return options_; }

private:
    void checkAccess() const;
    std::vector<std::shared_ptr<const PhotoAsset>> assets_;
    FetchOptions options_;
    std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace vorn
