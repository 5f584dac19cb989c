#include "PUPShareTargetDirectory.h"

#include "PUPDaemon.h"

#include <mutex>

namespace {
std::mutex& mutex() {
    static std::mutex m;
    return m;
}
std::weak_ptr<PUPShareTargetDirectory>& slot() {
    static std::weak_ptr<PUPShareTargetDirectory> directory;
    return directory;
}
}  // namespace

std::shared_ptr<PUPShareTargetDirectory> PUPShareTargetDirectory::current() {
    {
        std::lock_guard lock(mutex());
        if (auto directory = slot().lock()) return directory;
    }
    return PUPDaemon::sharedDaemon();
}

void PUPShareTargetDirectory::setCurrent(std::weak_ptr<PUPShareTargetDirectory> directory) {
    std::lock_guard lock(mutex());
    slot() = std::move(directory);
}
