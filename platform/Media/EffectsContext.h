// The effects framework's rendering context: renders one filter, or all nine
// into a 3 x 3 mosaic, from a BGRA frame of any size (aspect-fill, bilinear)
// into a buffer of an image queue's size, rows split over worker threads.
//
//   EffectsContext context(EffectsContext::Priority::Interactive);
//   context.setPools(smallPool, largePool);
//   ImageQueue queue(960, 1280, 4);
//   context.render(*filter, frame, queue, /*mirrored*/ true);     // one image queued
//   context.renderMosaic(filters, frame, mosaicQueue, false);     // cell i at column i % 3, row 2 - i / 3
//
// A frame that is not BGRA, has a stride that is not whole pixels, or holds
// fewer than stride x height bytes is refused (nothing is read). Buffers come
// from the pool of the queue's size, so a warm loop allocates nothing. A
// geometric effect samples through a map of source positions that is built
// again only when its inputs or the geometry change.
// One thread drives a context at a time.
#pragma once

#include "Media/EffectFilter.h"
#include "Media/PixelBufferPool.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn {

// A queue of rendered images that a view shows as its contents (the latest).
class ImageQueue {
public:
    ImageQueue(int width, int height, int capacity);

    int width() const;
    int height() const;
    int capacity() const { return capacity_; }
    void setSize(int width, int height);  // flushes first
    void flush();
    void enqueue(std::shared_ptr<PixelBuffer> image);  // the oldest goes when full
    std::shared_ptr<PixelBuffer> latest() const;
    int count() const;

private:
    mutable std::mutex mutex_;
    int width_;
    int height_;
    int capacity_;
    std::deque<std::shared_ptr<PixelBuffer>> images_;
};

// Checks a frame before anything reads it.
bool isRenderableFrame(const PixelBuffer& frame);

class EffectsContext {
public:
    enum class Priority { Interactive, Low };  // Low: stills, a single worker

    explicit EffectsContext(Priority priority = Priority::Interactive);
    ~EffectsContext();
    EffectsContext(const EffectsContext&) = delete;
    EffectsContext& operator=(const EffectsContext&) = delete;

    void setPools(std::shared_ptr<PixelBufferPool> small, std::shared_ptr<PixelBufferPool> large);
    int workerCount() const;

    // Renders into a buffer of the queue's size from the matching pool and queues it.
    bool render(const EffectFilter& filter, const PixelBuffer& frame, ImageQueue& queue, bool mirrored);
    bool renderMosaic(const std::vector<const EffectFilter*>& filters, const PixelBuffer& frame, ImageQueue& queue,
                      bool mirrored);
    // Into a new buffer of the frame's size (stills); nullptr when refused.
    std::shared_ptr<PixelBuffer> renderToNewBuffer(const EffectFilter& filter, const PixelBuffer& frame, bool mirrored);
    // Into a given rectangle of `target` (x, y, width, height in pixels).
    void renderInto(const EffectFilter& filter, const PixelBuffer& frame, PixelBuffer& target, int x, int y, int width,
                    int height, bool mirrored);

    struct Workers;
    struct MapCache;

private:
    std::shared_ptr<PixelBuffer> bufferFor(const ImageQueue& queue);

    std::unique_ptr<Workers> workers_;
    std::unique_ptr<MapCache> maps_;
    std::shared_ptr<PixelBufferPool> small_;
    std::shared_ptr<PixelBufferPool> large_;
};

}  // namespace vorn
