// What one change of the library did, and how it changed a fetch result.
//
//   void photoLibraryDidChange(const PhotoLibraryChange& change) override {
//       DispatchQueue::main().async([=, this] {
//           auto details = change.changeDetailsForFetchResult(fetchResult_);
//           if (!details) return;                      // nothing of ours changed
//           fetchResult_ = details->fetchResultAfterChanges;
//           ... details->removedIndexes, insertedIndexes, changedIndexes
//       });
//   }
#pragma once

#include "Photos/FetchResult.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {

class PhotoLibrary;

struct FetchResultChangeDetails {
    FetchResult fetchResultBeforeChanges;
    FetchResult fetchResultAfterChanges;
    std::vector<std::size_t> removedIndexes;   // into the result before
    std::vector<std::size_t> insertedIndexes;  // into the result after
    std::vector<std::size_t> changedIndexes;   // into the result after
};

class PhotoLibraryChange {
public:
    PhotoLibraryChange(std::weak_ptr<PhotoLibrary> library, std::set<std::string> inserted, std::set<std::string> removed,
                       std::set<std::string> changed);

    // Runs the fetch again; none when the result is unchanged.
    std::optional<FetchResultChangeDetails> changeDetailsForFetchResult(const FetchResult& result) const;

    const std::set<std::string>& insertedUUIDs() const { return inserted_; }
    const std::set<std::string>& removedUUIDs() const { return removed_; }
    const std::set<std::string>& changedUUIDs() const { return changed_; }

private:
    std::weak_ptr<PhotoLibrary> library_;
    std::set<std::string> inserted_, removed_, changed_;
};

}  // namespace vorn
