#include "Deckhall/DKAttentionAwarenessClient.h"

#include "Foundation/Immortal.h"

#include <algorithm>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<DKAttentionAwarenessClient>> clients;
};

Registry& registry() {
    static vorn::Immortal<Registry> instance;
    return instance.value;
}

vorn::Error attentionError(const char* text) {
    return vorn::Error("com.quorvin.deckhall.attention", 1, vorn::Dictionary{{vorn::kLocalizedDescriptionKey, text}});
}

}  // namespace

std::shared_ptr<DKAttentionAwarenessClient> DKAttentionAwarenessClient::make() {
    std::shared_ptr<DKAttentionAwarenessClient> client(new DKAttentionAwarenessClient());
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.clients, [](const auto& weak) { return weak.expired(); });
    r.clients.push_back(client);
    return client;
}

DKAttentionAwarenessClient::~DKAttentionAwarenessClient() { timer_.cancel(); }

void DKAttentionAwarenessClient::setConfiguration(DKAttentionAwarenessConfiguration configuration, bool shouldReset) {
    std::lock_guard lock(mutex_);
    configuration_ = std::move(configuration);
    if (shouldReset && resumed_) arm();
}

void DKAttentionAwarenessClient::setEventHandler(std::shared_ptr<vorn::DispatchQueue> queue,
                                                 std::function<void(const DKAttentionEvent&)> handler) {
    std::lock_guard lock(mutex_);
    queue_ = std::move(queue);
    handler_ = std::move(handler);
}

vorn::Expected<void> DKAttentionAwarenessClient::resume() {
    std::lock_guard lock(mutex_);
    if (!(configuration_.attentionLostTimeout > 0)) return vorn::makeUnexpected(attentionError("no attention-lost timeout is configured"));
    resumed_ = true;
    arm();
    return {};
}

vorn::Expected<void> DKAttentionAwarenessClient::suspend() {
    std::lock_guard lock(mutex_);
    resumed_ = false;
    timer_.cancel();
    return {};
}

bool DKAttentionAwarenessClient::isResumed() const {
    std::lock_guard lock(mutex_);
    return resumed_;
}

// Under mutex_.
void DKAttentionAwarenessClient::arm() {
    timer_.cancel();
    std::weak_ptr<DKAttentionAwarenessClient> weak = weak_from_this();
    timer_ = vorn::RunLoop::main().after(configuration_.attentionLostTimeout, [weak] {
        if (auto self = weak.lock()) self->fire();
    });
}

void DKAttentionAwarenessClient::fire() {
    std::shared_ptr<vorn::DispatchQueue> queue;
    std::function<void(const DKAttentionEvent&)> handler;
    {
        std::lock_guard lock(mutex_);
        if (!resumed_) return;
        queue = queue_;
        handler = handler_;
    }
    if (!handler) return;
    // Reported once per stretch without input; the next input arms it again.
    const DKAttentionEvent event{kDKAttentionEventMaskAttentionLost};
    if (queue) queue->async([handler, event] { handler(event); });
    else handler(event);
}

void DKAttentionAwarenessClient::noteUserInput() {
    std::vector<std::shared_ptr<DKAttentionAwarenessClient>> clients;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& weak : r.clients)
            if (auto client = weak.lock()) clients.push_back(std::move(client));
    }
    for (auto& client : clients) {
        std::lock_guard lock(client->mutex_);
        if (client->resumed_) client->arm();
    }
}
