// Asked by a file cache for a file it does not hold; the completion gets the
// contents or none, and an error or none.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace vorn {

class FileCache;

class FileCacheFaultHandler {
public:
    virtual ~FileCacheFaultHandler() = default;
    virtual void loadFileForIdentifier(FileCache& cache, const std::string& identifier,
                                       std::function<void(std::optional<Data>, std::optional<Error>)> completion) = 0;
};

}  // namespace vorn
