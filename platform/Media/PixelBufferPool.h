// A pool of equal BGRA pixel buffers that are handed back for reuse when their
// last user lets go, so a render loop allocates nothing per frame.
//
//   auto pool = PixelBufferPool::make(1280, 960, 3);   // keeps at least three ready
//   auto buffer = (*pool)->createPixelBuffer();        // Expected<shared_ptr<PixelBuffer>>
//
// Thread-safe; a buffer may outlive its pool (it is then simply freed).
#pragma once

#include "Media/PixelBuffer.h"

#include <memory>

namespace vorn {

class PixelBufferPool {
public:
    static Expected<std::shared_ptr<PixelBufferPool>> make(int width, int height, int minimumBufferCount,
                                                           PixelFormat format = PixelFormat::BGRA32);
    ~PixelBufferPool();

    Expected<std::shared_ptr<PixelBuffer>> createPixelBuffer();

    int width() const;
    int height() const;
    int freeBufferCount() const;

    struct State;
    explicit PixelBufferPool(std::shared_ptr<State> state);  // use make()

private:
    std::shared_ptr<State> state_;
};

}  // namespace vorn
