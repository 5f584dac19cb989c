#include "Mail/PVUserAgent.h"

#include "Mail/PVLibraryMessage.h"

#include <mutex>

namespace vorn {
namespace {
std::mutex agentMutex;
std::shared_ptr<PVUserAgent>& agentStorage() {
    static std::shared_ptr<PVUserAgent> agent;
    return agent;
}
}  // namespace

void PVSetUserAgent(std::shared_ptr<PVUserAgent> agent) {
    std::lock_guard lock(agentMutex);
    agentStorage() = std::move(agent);
}

std::shared_ptr<PVUserAgent> PVCurrentUserAgent() {
    std::lock_guard lock(agentMutex);
    return agentStorage();
}

}  // namespace vorn
