#include "OrvelleKit/OVKMarker.h"

#include "Foundation/FileUtilities.h"
#include "Foundation/VornRoot.h"

#include <cerrno>

vorn::Expected<void> OVKMarker::createWithError() const {
    auto slash = path_.rfind('/');
    if (slash == std::string::npos) return vorn::makeUnexpected(vorn::posixError(EINVAL, path_));
    if (auto folder = vorn::VornRoot::ensureFolder(path_.substr(0, slash), 0755); !folder) return folder;
    if (exists()) return {};
    return vorn::writeFileAtomically(path_, vorn::Data{});
}

vorn::Expected<void> OVKMarker::deleteWithError() const { return vorn::removeItem(path_); }

bool OVKMarker::exists() const { return vorn::fileExists(path_); }
