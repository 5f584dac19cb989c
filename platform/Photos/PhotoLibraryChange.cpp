#include "Photos/PhotoLibraryChange.h"

#include "Photos/PhotoLibrary.h"

#include <unordered_set>

namespace vorn {

PhotoLibraryChange::PhotoLibraryChange(std::weak_ptr<PhotoLibrary> library, std::set<std::string> inserted,
                                       std::set<std::string> removed, std::set<std::string> changed)
    : library_(std::move(library)), inserted_(std::move(inserted)), removed_(std::move(removed)), changed_(std::move(changed)) {}

std::optional<FetchResultChangeDetails> PhotoLibraryChange::changeDetailsForFetchResult(const FetchResult& result) const {
    auto library = library_.lock();
    if (!library) return std::nullopt;
    auto after = library->fetchAssets(result.options());
    if (!after) return std::nullopt;
    FetchResultChangeDetails details{result, *after, {}, {}, {}};
    const auto& before = result.assets();
    std::unordered_set<std::string> beforeUUIDs, afterUUIDs;
    for (const auto& asset : before) beforeUUIDs.insert(asset->uuid());
    for (const auto& asset : after->assets()) afterUUIDs.insert(asset->uuid());
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!afterUUIDs.contains(before[i]->uuid())) details.removedIndexes.push_back(i);
    for (std::size_t i = 0; i < after->count(); ++i) {
        const auto& uuid = after->objectAtIndex(i)->uuid();
        if (!beforeUUIDs.contains(uuid))
            details.insertedIndexes.push_back(i);
        else if (changed_.contains(uuid))
            details.changedIndexes.push_back(i);
    }
    if (details.removedIndexes.empty() && details.insertedIndexes.empty() && details.changedIndexes.empty())
        return std::nullopt;
    return details;
}

}  // namespace vorn
