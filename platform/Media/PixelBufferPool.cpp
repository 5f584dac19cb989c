#include "Media/PixelBufferPool.h"

#include <mutex>
#include <vector>

namespace vorn {

struct PixelBufferPool::State {
    int width;
    int height;
    PixelFormat format;
    std::size_t maximumFree;
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<PixelBuffer>> free;
};

namespace {

// The handed-out pointer shares ownership with the pooled buffer; when the
// last user drops it, the buffer goes back to the pool if the pool still lives.
std::shared_ptr<PixelBuffer> lend(const std::shared_ptr<PixelBufferPool::State>& state,
                                  std::shared_ptr<PixelBuffer> buffer) {
    PixelBuffer* raw = buffer.get();
    std::weak_ptr<PixelBufferPool::State> weak = state;
    return std::shared_ptr<PixelBuffer>(raw, [weak, buffer = std::move(buffer)](PixelBuffer*) mutable {
        if (auto pool = weak.lock()) {
            std::lock_guard lock(pool->mutex);
            if (pool->free.size() < pool->maximumFree) {
                buffer->attachments() = {};
                pool->free.push_back(std::move(buffer));
            }
        }
    });
}

}  // namespace

PixelBufferPool::PixelBufferPool(std::shared_ptr<State> state) : state_(std::move(state)) {}
PixelBufferPool::~PixelBufferPool() = default;

Expected<std::shared_ptr<PixelBufferPool>> PixelBufferPool::make(int width, int height, int minimumBufferCount,
                                                                 PixelFormat format) {
    if (auto ok = validateImageGeometry(width, height); !ok) return makeUnexpected(ok.error());
    auto state = std::make_shared<State>();
    state->width = width;
    state->height = height;
    state->format = format;
    state->maximumFree = static_cast<std::size_t>(std::max(minimumBufferCount, 1)) * 2;
    for (int i = 0; i < minimumBufferCount; ++i) {
        auto buffer = PixelBuffer::make(width, height, format);
        if (!buffer) return makeUnexpected(buffer.error());
        state->free.push_back(std::move(*buffer));
    }
    return std::make_shared<PixelBufferPool>(std::move(state));
}

Expected<std::shared_ptr<PixelBuffer>> PixelBufferPool::createPixelBuffer() {
    std::shared_ptr<PixelBuffer> buffer;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->free.empty()) {
            buffer = std::move(state_->free.back());
            state_->free.pop_back();
        }
    }
    if (!buffer) {
        auto made = PixelBuffer::make(state_->width, state_->height, state_->format);
        if (!made) return made;
        buffer = std::move(*made);
    }
    return lend(state_, std::move(buffer));
}

int PixelBufferPool::width() const { return state_->width; }
int PixelBufferPool::height() const { return state_->height; }
int PixelBufferPool::freeBufferCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->free.size());
}

}  // namespace vorn
