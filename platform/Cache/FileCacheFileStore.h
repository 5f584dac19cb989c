// The files of one file cache: one regular file per identifier, in one folder.
// Identifiers are single file-name components (letters, digits, '.', '_', '-',
// at most 255, not starting with '.' or '-'); anything else is refused, so no
// identifier can name a path outside the folder.
//
//   FileCacheFileStore store("/root/system/Library/Caches/Resources", 0700);
//   store.storeFile("3f786850e387550fdab836ed7e6dc881de23001b", bytes);
//   auto bytes = store.loadFile(name);      // none: no such file
//
// Files are written atomically with mode 0600; the folder is made (with mode)
// before each store. An entry that is not a regular file (a link, say) is
// never read and is removed when loaded. Thread-safe as far as the file system is.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorn {

class FileCacheFileStore {
public:
    struct Entry {
        std::string name;
        std::uint64_t size = 0;
        std::int64_t modificationNanoseconds = 0;
    };

    FileCacheFileStore(std::string directory, mode_t directoryMode);

    const std::string& directory() const { return directory_; }
    static bool isValidIdentifier(const std::string& identifier);

    Expected<void> ensureDirectory() const;
    Expected<void> storeFile(const std::string& identifier, const Data& contents) const;
    std::optional<Data> loadFile(const std::string& identifier) const;
    Expected<void> removeFile(const std::string& identifier) const;
    // The regular files present, oldest first; leftovers of interrupted writes are removed.
    std::vector<Entry> entries() const;

private:
    std::string directory_;
    mode_t directoryMode_;
};

}  // namespace vorn
