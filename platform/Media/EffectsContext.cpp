#include "Media/EffectsContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <numbers>
#include <thread>

namespace vorn {

// ImageQueue

ImageQueue::ImageQueue(int width, int height, int capacity)
    : width_(width), height_(height), capacity_(std::max(1, capacity)) {}

int ImageQueue::width() const {
    std::lock_guard lock(mutex_);
    return width_;
}

int ImageQueue::height() const {
    std::lock_guard lock(mutex_);
    return height_;
}

void ImageQueue::setSize(int width, int height) {
    std::lock_guard lock(mutex_);
    images_.clear();
    width_ = width;
    height_ = height;
}

void ImageQueue::flush() {
    std::lock_guard lock(mutex_);
    images_.clear();
}

void ImageQueue::enqueue(std::shared_ptr<PixelBuffer> image) {
    std::lock_guard lock(mutex_);
    if (int(images_.size()) >= capacity_) images_.pop_front();
    images_.push_back(std::move(image));
}

std::shared_ptr<PixelBuffer> ImageQueue::latest() const {
    std::lock_guard lock(mutex_);
    return images_.empty() ? nullptr : images_.back();
}

int ImageQueue::count() const {
    std::lock_guard lock(mutex_);
    return int(images_.size());
}

bool isRenderableFrame(const PixelBuffer& frame) {
    if (frame.pixelFormat() != PixelFormat::BGRA32 || frame.width() <= 0 || frame.height() <= 0) return false;
    if (frame.bytesPerRow() % 4 != 0 || frame.bytesPerRow() < std::size_t(frame.width()) * 4) return false;
    return frame.baseAddress() && frame.dataSize() / frame.bytesPerRow() >= std::size_t(frame.height());
}

// Worker threads: a job is a row range handed out in chunks.

struct EffectsContext::Workers {
    using Job = void (*)(void* context, int begin, int end);

    explicit Workers(int count) {
        for (int i = 0; i + 1 < count; ++i) threads.emplace_back([this] { loop(); });
    }
    ~Workers() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }

    void run(int rows, Job fn, void* context) {
        if (rows <= 0) return;
        if (threads.empty()) {
            fn(context, 0, rows);
            return;
        }
        {
            std::lock_guard lock(mutex);
            job = fn;
            jobContext = context;
            jobRows = rows;
            chunk = std::max(1, rows / (int(threads.size() + 1) * 4));
            next.store(0);
            busy = int(threads.size());
            ++generation;
        }
        wake.notify_all();
        work();
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return busy == 0; });
    }

    void work() {
        for (;;) {
            int begin = next.fetch_add(chunk);
            if (begin >= jobRows) return;
            job(jobContext, begin, std::min(jobRows, begin + chunk));
        }
    }

    void loop() {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || generation != seen; });
                if (stopping) return;
                seen = generation;
            }
            work();
            std::lock_guard lock(mutex);
            if (--busy == 0) done.notify_all();
        }
    }

    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    bool stopping = false;
    std::uint64_t generation = 0;
    Job job = nullptr;
    void* jobContext = nullptr;
    int jobRows = 0;
    int chunk = 1;
    std::atomic<int> next{0};
    int busy = 0;
};

namespace {

struct Palette {
    std::array<std::array<std::uint8_t, 3>, 256> bgr{};
};

// Cold to hot: black, blue, magenta, red, yellow, white.
const Palette& thermalPalette() {
    static const Palette palette = [] {
        Palette p;
        const double stops[6][3] = {{0, 0, 0}, {0, 0, 255}, {200, 0, 200}, {255, 0, 0}, {255, 230, 0}, {255, 255, 255}};
        for (int i = 0; i < 256; ++i) {
            double t = i / 255.0 * 5;
            int k = std::min(4, int(t));
            double f = t - k;
            for (int c = 0; c < 3; ++c) {
                double v = stops[k][c] + (stops[k + 1][c] - stops[k][c]) * f;
                p.bgr[std::size_t(i)][std::size_t(2 - c)] = std::uint8_t(std::lround(v));
            }
        }
        return p;
    }();
    return palette;
}

// Inverted luminance with a cold tint.
const Palette& xrayPalette() {
    static const Palette palette = [] {
        Palette p;
        for (int i = 0; i < 256; ++i) {
            double v = 255 - i;
            p.bgr[std::size_t(i)] = {std::uint8_t(std::min(255.0, v * 1.0 + 20 * (v > 0))), std::uint8_t(v * 0.92),
                                     std::uint8_t(v * 0.78)};
        }
        return p;
    }();
    return palette;
}

struct Pass {
    // Source.
    const std::uint8_t* src;
    std::size_t srcStride;
    int sw, sh;
    // Target rectangle.
    std::uint8_t* dst;
    std::size_t dstStride;
    int tx, ty, tw, th;
    bool mirrored;
    // Effect.
    EffectKind kind;
    float cx, cy, radius, radius2, amount, rotation, orientation;
    float normalX, normalY, wedge, exponent;
    float scale, offsetX, offsetY;  // tile pixel -> source pixel
    bool unscaled;                  // scale 1 and whole-pixel offsets: unmoved pixels are copied
    int offsetXi, offsetYi;
    const Palette* palette;
};

inline void sample(const Pass& p, float sx, float sy, std::uint8_t* out) {
    float fx = std::clamp(sx - 0.5f, 0.0f, float(p.sw - 1)), fy = std::clamp(sy - 0.5f, 0.0f, float(p.sh - 1));
    int x0 = int(fx), y0 = int(fy);
    int x1 = std::min(x0 + 1, p.sw - 1), y1 = std::min(y0 + 1, p.sh - 1);
    int ax = int((fx - float(x0)) * 256), ay = int((fy - float(y0)) * 256);
    const std::uint8_t* r0 = p.src + std::size_t(y0) * p.srcStride;
    const std::uint8_t* r1 = p.src + std::size_t(y1) * p.srcStride;
    for (int c = 0; c < 3; ++c) {
        int top = r0[4 * x0 + c] * (256 - ax) + r0[4 * x1 + c] * ax;
        int bottom = r1[4 * x0 + c] * (256 - ax) + r1[4 * x1 + c] * ax;
        out[c] = std::uint8_t((top * (256 - ay) + bottom * ay + (1 << 15)) >> 16);
    }
    out[3] = 255;
}

// Where the picture at tile pixel (x, y) comes from, in tile pixels; false when unmoved.
inline bool mapPoint(const Pass& p, float x, float y, float& qx, float& qy) {
    float dx = x - p.cx, dy = y - p.cy;
    switch (p.kind) {
    case EffectKind::Mirror: {
        float k = dx * p.normalX + dy * p.normalY;
        if (k <= 0) return false;
        qx = x - 2 * k * p.normalX;
        qy = y - 2 * k * p.normalY;
        return true;
    }
    case EffectKind::Kaleidoscope: {
        float r = std::sqrt(dx * dx + dy * dy);
        float a = std::fmod(std::atan2(dy, dx) - p.orientation, p.wedge);
        if (a < 0) a += p.wedge;
        if (a > p.wedge / 2) a = p.wedge - a;
        qx = p.cx + r * std::cos(a + p.orientation);
        qy = p.cy + r * std::sin(a + p.orientation);
        return true;
    }
    case EffectKind::LightTunnel: {
        float r2 = dx * dx + dy * dy;
        if (r2 <= p.radius2) return false;
        float r = std::sqrt(r2);
        float a = std::atan2(dy, dx) + p.rotation * (r - p.radius) / p.radius;
        qx = p.cx + p.radius * std::cos(a);
        qy = p.cy + p.radius * std::sin(a);
        return true;
    }
    case EffectKind::Squeeze:
    case EffectKind::Stretch: {
        float r2 = dx * dx + dy * dy;
        if (r2 >= p.radius2 || r2 == 0) return false;
        float r = std::sqrt(r2);
        float f = std::pow(r / p.radius, p.exponent) * p.radius / r;
        qx = p.cx + dx * f;
        qy = p.cy + dy * f;
        return true;
    }
    case EffectKind::Twirl: {
        float r2 = dx * dx + dy * dy;
        if (r2 >= p.radius2) return false;
        float t = 1 - std::sqrt(r2) / p.radius, a = p.rotation * t * t;
        float c = std::cos(a), s = std::sin(a);
        qx = p.cx + dx * c - dy * s;
        qy = p.cy + dx * s + dy * c;
        return true;
    }
    default: return false;
    }
}

void renderRows(void* context, int begin, int end) {
    const Pass& p = *static_cast<const Pass*>(context);
    for (int y = begin; y < end; ++y) {
        std::uint8_t* out = p.dst + std::size_t(p.ty + y) * p.dstStride + std::size_t(p.tx) * 4;
        const std::uint8_t* straight = p.unscaled ? p.src + std::size_t(y + p.offsetYi) * p.srcStride : nullptr;
        for (int x = 0; x < p.tw; ++x, out += 4) {
            float qx, qy;
            if (!mapPoint(p, float(x) + 0.5f, float(y) + 0.5f, qx, qy)) {
                if (straight) {
                    int sx = p.mirrored ? p.sw - 1 - (x + p.offsetXi) : x + p.offsetXi;
                    std::memcpy(out, straight + 4 * sx, 4);
                    out[3] = 255;
                    if (p.palette) goto colour;
                    continue;
                }
                qx = float(x) + 0.5f;
                qy = float(y) + 0.5f;
            }
            {
                float sx = qx * p.scale + p.offsetX, sy = qy * p.scale + p.offsetY;
                if (p.mirrored) sx = float(p.sw) - sx;
                sample(p, sx, sy, out);
            }
            if (!p.palette) continue;
        colour:
            int luma = (out[0] * 29 + out[1] * 150 + out[2] * 77) >> 8;
            const auto& c = p.palette->bgr[std::size_t(luma)];
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
        }
    }
}

// A precomputed sampling map: per output pixel, the top-left source byte and
// the bilinear weights. Built when a filter's inputs or the geometry change;
// each frame is then a plain gather.
struct Tap {
    std::uint32_t offset;  // bytes into the source
    std::uint8_t ax, ay;   // weights of the right and lower neighbours, /256
    std::uint8_t stepX;    // 4, or 0 at the right edge
    std::uint8_t lastRow;  // 1 at the bottom edge
};

struct MapPass {
    const Pass* pass;
    Tap* taps;
};

void buildRows(void* context, int begin, int end) {
    const MapPass& m = *static_cast<const MapPass*>(context);
    const Pass& p = *m.pass;
    for (int y = begin; y < end; ++y) {
        Tap* tap = m.taps + std::size_t(y) * std::size_t(p.tw);
        for (int x = 0; x < p.tw; ++x, ++tap) {
            float qx, qy;
            if (!mapPoint(p, float(x) + 0.5f, float(y) + 0.5f, qx, qy)) {
                qx = float(x) + 0.5f;
                qy = float(y) + 0.5f;
            }
            float sx = qx * p.scale + p.offsetX, sy = qy * p.scale + p.offsetY;
            if (p.mirrored) sx = float(p.sw) - sx;
            float fx = std::clamp(sx - 0.5f, 0.0f, float(p.sw - 1)), fy = std::clamp(sy - 0.5f, 0.0f, float(p.sh - 1));
            int x0 = int(fx), y0 = int(fy);
            tap->offset = std::uint32_t(std::size_t(y0) * p.srcStride + std::size_t(x0) * 4);
            tap->ax = std::uint8_t(std::min(255, int((fx - float(x0)) * 256)));
            tap->ay = std::uint8_t(std::min(255, int((fy - float(y0)) * 256)));
            tap->stepX = x0 + 1 < p.sw ? 4 : 0;
            tap->lastRow = y0 + 1 < p.sh ? 0 : 1;
        }
    }
}

void gatherRows(void* context, int begin, int end) {
    const MapPass& m = *static_cast<const MapPass*>(context);
    const Pass& p = *m.pass;
    for (int y = begin; y < end; ++y) {
        std::uint8_t* out = p.dst + std::size_t(p.ty + y) * p.dstStride + std::size_t(p.tx) * 4;
        const Tap* tap = m.taps + std::size_t(y) * std::size_t(p.tw);
        for (int x = 0; x < p.tw; ++x, ++tap, out += 4) {
            const std::uint8_t* a = p.src + tap->offset;
            const std::uint8_t* b = a + tap->stepX;
            std::size_t down = tap->lastRow ? 0 : p.srcStride;
            int ax = tap->ax, ay = tap->ay;
            for (int c = 0; c < 3; ++c) {
                int top = a[c] * (256 - ax) + b[c] * ax;
                int bottom = a[down + c] * (256 - ax) + b[down + c] * ax;
                out[c] = std::uint8_t((top * (256 - ay) + bottom * ay + (1 << 15)) >> 16);
            }
            out[3] = 255;
            if (p.palette) {
                int luma = (out[0] * 29 + out[1] * 150 + out[2] * 77) >> 8;
                const auto& col = p.palette->bgr[std::size_t(luma)];
                out[0] = col[0];
                out[1] = col[1];
                out[2] = col[2];
            }
        }
    }
}

bool isGeometric(EffectKind kind) {
    return kind != EffectKind::Normal && kind != EffectKind::Thermal && kind != EffectKind::XRay;
}

}  // namespace

struct EffectsContext::MapCache {
    struct Slot {
        std::vector<float> signature;
        std::vector<Tap> taps;
    };
    std::vector<Slot> slots;
    Slot& slotFor(const std::vector<float>& key) {  // by rectangle and effect kind: the first 5 values
        for (auto& slot : slots)
            if (std::equal(key.begin(), key.begin() + 5, slot.signature.begin(), slot.signature.begin() + 5)) return slot;
        slots.push_back({});
        return slots.back();
    }
};

EffectsContext::EffectsContext(Priority priority) {
    int count = 1;
    if (priority == Priority::Interactive) count = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    workers_ = std::make_unique<Workers>(count);
    maps_ = std::make_unique<MapCache>();
}

EffectsContext::~EffectsContext() = default;

int EffectsContext::workerCount() const { return int(workers_->threads.size() + 1); }

void EffectsContext::setPools(std::shared_ptr<PixelBufferPool> small, std::shared_ptr<PixelBufferPool> large) {
    small_ = std::move(small);
    large_ = std::move(large);
}

void EffectsContext::renderInto(const EffectFilter& filter, const PixelBuffer& frame, PixelBuffer& target, int x,
                                int y, int width, int height, bool mirrored) {
    if (!isRenderableFrame(frame) || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > target.width() ||
        y + height > target.height() || target.pixelFormat() != PixelFormat::BGRA32)
        return;
    Pass p{};
    p.src = frame.baseAddress();
    p.srcStride = frame.bytesPerRow();
    p.sw = frame.width();
    p.sh = frame.height();
    p.dst = target.baseAddress();
    p.dstStride = target.bytesPerRow();
    p.tx = x;
    p.ty = y;
    p.tw = width;
    p.th = height;
    p.mirrored = mirrored;
    p.kind = filter.kind();
    auto centre = filter.point("inputPoint");
    p.cx = float(centre.x * width);
    p.cy = float(centre.y * height);
    p.radius = float(std::max(1.0, filter.number("inputRadius", 0.5) * std::min(width, height)));
    p.radius2 = p.radius * p.radius;
    p.amount = float(filter.number("inputAmount", 0));
    p.rotation = float(filter.number("inputRotation", 0));
    p.orientation = float(filter.number("inputOrientation", std::numbers::pi / 2));
    p.normalX = -std::sin(p.orientation);
    p.normalY = std::cos(p.orientation);
    p.wedge = float(2 * std::numbers::pi / std::max(2.0, std::round(double(p.amount))));
    p.exponent = p.kind == EffectKind::Squeeze ? 1 / (1 + p.amount) : 1 + p.amount;
    // Aspect fill: the frame covers the rectangle, centred.
    double k = std::max(double(width) / p.sw, double(height) / p.sh);
    double offsetX = p.sw / 2.0 - width / 2.0 / k, offsetY = p.sh / 2.0 - height / 2.0 / k;
    p.scale = float(1 / k);
    p.offsetX = float(offsetX);
    p.offsetY = float(offsetY);
    p.unscaled = k == 1 && offsetX == std::floor(offsetX) && offsetY == std::floor(offsetY);
    p.offsetXi = int(offsetX);
    p.offsetYi = int(offsetY);
    p.palette = p.kind == EffectKind::Thermal ? &thermalPalette() : p.kind == EffectKind::XRay ? &xrayPalette() : nullptr;
    if (!isGeometric(p.kind) && p.unscaled) {  // a straight copy (or palette) of each pixel
        workers_->run(height, &renderRows, &p);
        return;
    }
    // Geometric effects (and scaled frames) sample through a map kept until the inputs change.
    std::vector<float> signature{float(x), float(y), float(width), float(height), float(int(p.kind)),
                                 p.cx, p.cy, p.radius, p.amount, p.rotation, p.orientation, p.scale, p.offsetX, p.offsetY,
                                 float(p.sw), float(p.sh), float(p.srcStride), float(mirrored)};
    auto& slot = maps_->slotFor(signature);
    MapPass m{&p, nullptr};
    if (slot.signature != signature) {
        slot.signature = signature;
        slot.taps.resize(std::size_t(width) * std::size_t(height));
        m.taps = slot.taps.data();
        workers_->run(height, &buildRows, &m);
    }
    m.taps = slot.taps.data();
    workers_->run(height, &gatherRows, &m);
}

std::shared_ptr<PixelBuffer> EffectsContext::bufferFor(const ImageQueue& queue) {
    for (const auto& pool : {small_, large_})
        if (pool && pool->width() == queue.width() && pool->height() == queue.height()) {
            auto buffer = pool->createPixelBuffer();
            return buffer ? *buffer : nullptr;
        }
    return nullptr;
}

bool EffectsContext::render(const EffectFilter& filter, const PixelBuffer& frame, ImageQueue& queue, bool mirrored) {
    if (!isRenderableFrame(frame)) return false;
    auto buffer = bufferFor(queue);
    if (!buffer) return false;
    renderInto(filter, frame, *buffer, 0, 0, buffer->width(), buffer->height(), mirrored);
    queue.enqueue(std::move(buffer));
    return true;
}

bool EffectsContext::renderMosaic(const std::vector<const EffectFilter*>& filters, const PixelBuffer& frame,
                                  ImageQueue& queue, bool mirrored) {
    if (!isRenderableFrame(frame)) return false;
    auto buffer = bufferFor(queue);
    if (!buffer) return false;
    int w = buffer->width(), h = buffer->height();
    for (std::size_t i = 0; i < 9; ++i) {
        int column = int(i % 3), row = 2 - int(i / 3);
        int x0 = column * w / 3, x1 = (column + 1) * w / 3, y0 = row * h / 3, y1 = (row + 1) * h / 3;
        if (i < filters.size() && filters[i]) {
            renderInto(*filters[i], frame, *buffer, x0, y0, x1 - x0, y1 - y0, mirrored);
        } else {  // a missing filter leaves its cell black
            for (int y = y0; y < y1; ++y) {
                auto* line = buffer->baseAddress() + std::size_t(y) * buffer->bytesPerRow() + std::size_t(x0) * 4;
                for (int x = 0; x < x1 - x0; ++x) {
                    line[4 * x] = line[4 * x + 1] = line[4 * x + 2] = 0;
                    line[4 * x + 3] = 255;
                }
            }
        }
    }
    queue.enqueue(std::move(buffer));
    return true;
}

std::shared_ptr<PixelBuffer> EffectsContext::renderToNewBuffer(const EffectFilter& filter, const PixelBuffer& frame,
                                                               bool mirrored) {
    if (!isRenderableFrame(frame)) return nullptr;
    auto buffer = PixelBuffer::make(frame.width(), frame.height());
    if (!buffer) return nullptr;
    (*buffer)->setAttachments(frame.attachments());
    renderInto(filter, frame, **buffer, 0, 0, frame.width(), frame.height(), mirrored);
    return *buffer;
}

}  // namespace vorn
